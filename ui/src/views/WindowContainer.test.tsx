import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { CloseButton } from "./CloseButton";
import { WindowContainer } from "./WindowContainer";

let native: FakeNative;
beforeEach(() => {
  native = installFakeNative({ "window.start_dragging": () => null, hide_window: () => null });
});
afterEach(() => native.uninstall());

function Panel() {
  return (
    <WindowContainer>
      <span data-testid="empty">text on the container</span>
      <button type="button" data-testid="button">
        <svg data-testid="button-icon" />
      </button>
      <a href="https://example.org" data-testid="link">link</a>
      <input data-testid="input" />
      <textarea data-testid="textarea" />
      <select data-testid="select" />
      <div role="button" data-testid="role-button" />
      <div role="menuitem" data-testid="menuitem" />
      <div role="textbox" data-testid="textbox" />
      <div contentEditable="true" suppressContentEditableWarning data-testid="editable">
        <b data-testid="inside-editable">x</b>
      </div>
      <div contentEditable="false" suppressContentEditableWarning data-testid="not-editable" />
      <div data-no-drag>
        <span data-testid="no-drag-region">x</span>
      </div>
    </WindowContainer>
  );
}

const drags = () => native.callsOf("window.start_dragging").length;

describe("dragging", () => {
  it.each([
    ["empty", 0, 1],
    ["not-editable", 0, 1],
    ["empty", 1, 0],
    ["empty", 2, 0],
    ["button", 0, 0],
    ["button-icon", 0, 0],
    ["link", 0, 0],
    ["input", 0, 0],
    ["textarea", 0, 0],
    ["select", 0, 0],
    ["role-button", 0, 0],
    ["menuitem", 0, 0],
    ["textbox", 0, 0],
    ["editable", 0, 0],
    ["inside-editable", 0, 0],
    ["no-drag-region", 0, 0],
  ])("a press on %s with button %i starts %i move(s)", (target, button, moves) => {
    render(<Panel />);
    fireEvent.mouseDown(screen.getByTestId(target), { button });
    expect(drags()).toBe(moves);
  });

  it("ignores a move that cannot start", async () => {
    native.handlers["window.start_dragging"] = () => {
      throw new Error("no pointer grab");
    };
    render(<Panel />);
    fireEvent.mouseDown(screen.getByTestId("empty"), { button: 0 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(drags()).toBe(1);
  });

  it("hands its element to the caller", () => {
    let element: HTMLDivElement | null = null;
    render(<WindowContainer ref={(node) => void (element = node)} />);
    expect(element).toBeInstanceOf(HTMLDivElement);
  });
});

describe("close button", () => {
  it("hides the window and never starts a move", () => {
    render(
      <WindowContainer>
        <CloseButton />
      </WindowContainer>,
    );
    const button = screen.getByRole("button", { name: "Close" });
    fireEvent.mouseDown(button, { button: 0 });
    fireEvent.click(button);
    expect(native.calls.map((call) => call.cmd)).toEqual(["hide_window"]);
  });
});

describe("a view change under a press", () => {
  // Two views of the same shape, as the panel's are: the second one's button lies where
  // the first one's was.
  function Views({ view, onSecond }: { view: "first" | "second"; onSecond(): void }) {
    return (
      <WindowContainer key={view}>
        <button type="button" onClick={view === "second" ? onSecond : undefined}>
          {view}
        </button>
      </WindowContainer>
    );
  }

  it("swallows the rest of the click; the new view's own clicks, keys and scripts pass", () => {
    let seconds = 0;
    const onSecond = () => (seconds += 1);
    const { rerender } = render(<Views view="first" onSecond={onSecond} />);
    fireEvent.mouseDown(screen.getByRole("button", { name: "first" }));
    rerender(<Views view="second" onSecond={onSecond} />);
    const second = screen.getByRole("button", { name: "second" });
    fireEvent.mouseUp(second);
    fireEvent.click(second, { detail: 1 });
    expect(seconds).toBe(0);
    // A click of its own.
    fireEvent.mouseDown(second);
    fireEvent.click(second, { detail: 1 });
    expect(seconds).toBe(1);
    // Enter or Space on a focused button, and a script's click, press no mouse button.
    rerender(<Views view="first" onSecond={onSecond} />);
    rerender(<Views view="second" onSecond={onSecond} />);
    fireEvent.click(screen.getByRole("button", { name: "second" }), { detail: 0 });
    expect(seconds).toBe(2);
  });
});
