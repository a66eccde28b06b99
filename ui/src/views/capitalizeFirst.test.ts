import { expect, it } from "vitest";
import { capitalizeFirst } from "./capitalizeFirst";

it.each([
  [undefined, ""],
  [null, ""],
  [42, ""],
  [["code"], ""],
  ["", ""],
  ["visual Studio cODE", "Visual Studio cODE"],
  ["iTerm2", "ITerm2"],
  ["éclair", "Éclair"],
  ["𐐨ab", "𐐀ab"],
  ["1password", "1password"],
])("capitalizes %j as %j", (value, expected) => {
  expect(capitalizeFirst(value)).toBe(expected);
});
