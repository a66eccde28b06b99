// The header's badge for the account's subscription status.

export type BadgeFamily = "grey" | "green" | "blue" | "yellow" | "red";

export interface Badge {
  text: string;
  family: BadgeFamily;
}

const UNSUBSCRIBED: Badge = { text: "Unsubscribed", family: "grey" };

const BY_STATUS: Record<string, Badge> = {
  active: { text: "Orvik Pro", family: "green" },
  trialing: { text: "Trialing", family: "blue" },
  past_due: { text: "Past Due", family: "yellow" },
  paused: { text: "Paused", family: "grey" },
  canceled: { text: "Canceled", family: "red" },
};

/** The badge of a stored account record (or of none). */
export function badgeFor(account: unknown): Badge {
  if (typeof account !== "object" || account === null) return UNSUBSCRIBED;
  const subscription = (account as { subscription?: unknown }).subscription;
  if (typeof subscription !== "object" || subscription === null) return UNSUBSCRIBED;
  const status = (subscription as { status?: unknown }).status;
  return (typeof status === "string" && Object.hasOwn(BY_STATUS, status) && BY_STATUS[status]) || UNSUBSCRIBED;
}

// Light: a pale tint with darker text; dark: the family's colour at 10 % with a lighter text.
export const BADGE_CLASSES: Record<BadgeFamily, string> = {
  grey: "bg-gray-100 text-gray-600 ring-gray-500/20 dark:bg-gray-500/10 dark:text-gray-400 dark:ring-gray-400/20",
  green: "bg-green-100 text-green-700 ring-green-600/20 dark:bg-green-500/10 dark:text-green-400 dark:ring-green-500/20",
  blue: "bg-blue-100 text-blue-700 ring-blue-600/20 dark:bg-blue-500/10 dark:text-blue-400 dark:ring-blue-400/30",
  yellow: "bg-yellow-100 text-yellow-800 ring-yellow-600/20 dark:bg-yellow-500/10 dark:text-yellow-400 dark:ring-yellow-400/20",
  red: "bg-red-100 text-red-700 ring-red-600/10 dark:bg-red-500/10 dark:text-red-400 dark:ring-red-400/20",
};
