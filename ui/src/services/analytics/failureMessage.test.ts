import { expect, it } from "vitest";
import { failureMessage } from "./failureMessage";

it.each([
  [new TypeError("network down"), "network down"],
  ["command hide_window not found", "command hide_window not found"],
  [42, "42"],
  [null, "null"],
  [undefined, "undefined"],
  [{ message: "not an Error" }, "[object Object]"],
  [Object.create(null), "[object Object]"],
])("turns %o into %j", (failure, expected) => {
  expect(failureMessage(failure)).toBe(expected);
});
