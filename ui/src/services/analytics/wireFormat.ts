// Bodies of the three report kinds. Member order is part of the format; members whose
// value is undefined are left out by JSON.stringify, while null is kept.

import type { RequestValues } from "./requestValues";

export type Metadata = Record<string, unknown>;

export function pageViewBody(
  values: RequestValues,
  page: string,
  meta: Metadata,
  projectId: string,
): string {
  return JSON.stringify({
    lc: values.lc,
    tz: values.tz,
    ref: values.ref,
    so: values.so,
    me: values.me,
    ca: values.ca,
    te: values.te,
    co: values.co,
    pg: page,
    meta,
    pid: projectId,
    perf: {},
    unique: false,
  });
}

export function customEventBody(
  values: RequestValues,
  event: string,
  meta: Metadata | undefined,
  projectId: string,
): string {
  return JSON.stringify({
    ev: event,
    meta,
    pid: projectId,
    pg: null,
    lc: values.lc,
    tz: values.tz,
    ref: values.ref,
    so: values.so,
    me: values.me,
    ca: values.ca,
    te: values.te,
    co: values.co,
  });
}

export function errorBody(
  values: RequestValues,
  pagePath: string,
  name: string,
  message: string,
  projectId: string,
): string {
  return JSON.stringify({
    pg: pagePath,
    lc: values.lc,
    tz: values.tz,
    name,
    message,
    pid: projectId,
  });
}
