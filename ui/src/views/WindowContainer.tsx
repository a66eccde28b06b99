import { useCallback, useLayoutEffect, useRef, type MouseEvent, type ReactNode, type Ref } from "react";
import { appWindow } from "../bridge/window";
import { pressStartsWindowDrag } from "./dragRegion";

interface WindowContainerProps {
  children?: ReactNode;
  className?: string;
  ref?: Ref<HTMLDivElement>;
}

function onMouseDown(event: MouseEvent<HTMLDivElement>): void {
  if (!pressStartsWindowDrag(event.nativeEvent)) return;
  // A move that cannot start leaves the window where it is; nothing to report.
  appWindow.startDragging().catch(() => undefined);
}

/** The frame of the prompt panel's screens; the whole frame is a window drag region. */
export function WindowContainer({ children, className, ref }: WindowContainerProps) {
  // A full background: a window here cannot blur what lies behind it (a blur in the page
  // reaches only the page), and at 95 % the text of the window behind reads through.
  // The rounded corners stay see-through while a compositor runs.
  const classes =
    "relative flex h-full min-h-[104px] w-full flex-col rounded-lg border " +
    "border-border-primary/50 bg-bg-primary p-[10px] opaque:rounded-none";
  // A click whose press began before this view was shown (on the view it replaced) goes
  // nowhere. Keyboard and script clicks have no press (detail 0) and pass.
  const pressed = useRef(false);
  const onPressCapture = () => {
    pressed.current = true;
  };
  const onClickCapture = (event: MouseEvent<HTMLDivElement>) => {
    if (pressed.current || event.detail === 0) return;
    event.preventDefault();
    event.stopPropagation();
  };
  // WebKitGTK's web process can crash when the focused element of a shown window is
  // removed with accessibility on (the prompt box, as a sign-out replaces its view): the
  // focus leaves a view before its elements go.
  const own = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = own.current;
    return () => {
      const focused = document.activeElement;
      if (element && focused instanceof HTMLElement && element.contains(focused)) focused.blur();
    };
  }, []);
  const setRefs = useCallback(
    (node: HTMLDivElement | null) => {
      own.current = node;
      if (typeof ref === "function") ref(node);
      else if (ref) (ref as { current: HTMLDivElement | null }).current = node;
    },
    [ref],
  );
  return (
    <div
      ref={setRefs}
      className={className ? `${classes} ${className}` : classes}
      onMouseDown={onMouseDown}
      onMouseDownCapture={onPressCapture}
      onClickCapture={onClickCapture}
    >
      {children}
    </div>
  );
}
