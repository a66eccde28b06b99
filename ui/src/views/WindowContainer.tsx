import type { MouseEvent, ReactNode, Ref } from "react";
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
  const classes =
    "relative flex h-full min-h-[104px] w-full flex-col rounded-lg border " +
    "border-border-primary/50 bg-bg-primary/95 p-[10px] backdrop-blur-xl " +
    "opaque:rounded-none opaque:bg-bg-primary opaque:backdrop-blur-none";
  return (
    <div ref={ref} className={className ? `${classes} ${className}` : classes} onMouseDown={onMouseDown}>
      {children}
    </div>
  );
}
