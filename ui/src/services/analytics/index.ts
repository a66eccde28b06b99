export {
  AnalyticsClient,
  createAnalytics,
  reportError,
  trackEvent,
  trackPageView,
} from "./client";
export { environmentRecord } from "./environment";
export type { EnvironmentRecord } from "./environment";
export { failureMessage } from "./failureMessage";
export { reportFailure } from "./reportFailure";
export type { Metadata } from "./wireFormat";
