import { invoke, listen } from "./transport";

export type TrayMenuItem = { separator: true } | { id: string; text: string; enabled: boolean };
export type TrayIconStyle = "template" | "colour";

/** The tray icon and its menu; the native side keeps one per application. */
export const tray = {
  /** Creates the icon with this tooltip and the template icon, once; later calls change nothing. */
  ensure: (tooltip: string) => invoke<null>("tray.ensure", { tooltip }),
  /** Replaces the whole menu. */
  setMenu: (items: TrayMenuItem[]) => invoke<null>("tray.set_menu", { items }),
  setIcon: (style: TrayIconStyle) => invoke<null>("tray.set_icon", { style }),
  /** A click on a menu entry, by its identifier. */
  onItemClicked(handler: (id: string) => void): () => void {
    return listen("tray.item_clicked", (payload) => {
      const id = (payload as { id?: unknown } | null)?.id;
      if (typeof id === "string") handler(id);
    });
  },
};
