import { act, render } from "@testing-library/react";
import { expect, it } from "vitest";
import { PanelModel } from "./panelModel";
import { PanelContext, usePanelState } from "./usePanelState";

it("re-renders a view only when the part of the state it reads changes", () => {
  const model = new PanelModel();
  const renders: string[] = [];
  function Prompt() {
    const { prompt, running } = usePanelState(({ prompt, running }) => ({ prompt, running }));
    renders.push(`${prompt}/${running}`);
    return null;
  }
  render(
    <PanelContext.Provider value={model}>
      <Prompt />
    </PanelContext.Provider>,
  );
  act(() => model.setModel("auto"));
  act(() => model.setMode("quick-question"));
  expect(renders).toEqual(["/false"]);
  act(() => model.edit("hello"));
  expect(renders).toEqual(["/false", "hello/false"]);
});
