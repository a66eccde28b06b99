import { useEffect, useState } from "react";
import { app } from "../../bridge/app";
import { opener } from "../../bridge/opener";
import { appWindow } from "../../bridge/window";
import { serviceHome } from "../../services/service/serviceAddress";
import { clearHistory, setScreenShareInvisible, signOut } from "../../services/settingsActions";
import { settingsStore, StoreKey } from "../../services/store/settingsStore";
import { useTheme } from "../../theme/ThemeContext";
import type { ThemePreference } from "../../theme/preference";
import { Dropdown, type DropdownEntry } from "../Dropdown";
import { DesktopShortcutSetting } from "./DesktopShortcutSetting";
import { Row } from "./Row";
import { PresetShortcuts } from "./PresetShortcuts";
import { ShortcutSetting } from "./ShortcutRecorder";
import { BADGE_CLASSES, badgeFor } from "./subscriptionBadge";
import { useCloseKeys } from "./useCloseKeys";
import { useStoredAccount } from "./useStoredAccount";
import { useTwoStepConfirm } from "./useTwoStepConfirm";

interface StartValues {
  invisible: boolean;
  version: string;
}

const THEMES: DropdownEntry<ThemePreference>[] = [
  { id: "system", label: "System" },
  { id: "light", label: "Light" },
  { id: "dark", label: "Dark" },
];

const DANGER_BUTTON =
  "w-full rounded-md border border-danger/50 bg-danger/10 px-3 py-1.5 text-sm font-medium text-danger " +
  "transition-colors hover:bg-danger/20";

/** Read once when the view starts; a failed read keeps the defaults. The account is read apart. */
async function readStartValues(): Promise<StartValues> {
  const [version, invisible] = await Promise.all([app.version(), settingsStore.get(StoreKey.screenShareInvisible)]);
  return { version, invisible: invisible === true };
}

function Switch({ on, disabled, onToggle }: { on: boolean; disabled: boolean; onToggle(): void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label="Enable screen share invisibility"
      disabled={disabled}
      onClick={onToggle}
      className={
        "relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors " +
        (on ? "bg-blue-500" : "bg-gray-300 dark:bg-gray-600") +
        (disabled ? " cursor-not-allowed opacity-50" : "")
      }
    >
      <span
        aria-hidden="true"
        className={"inline-block size-4 rounded-full bg-white shadow transition-transform " + (on ? "translate-x-6" : "translate-x-1")}
      />
    </button>
  );
}

/** The view of the `settings` window. */
export function SettingsView() {
  const theme = useTheme();
  const [start, setStart] = useState<StartValues>({ invisible: false, version: "" });
  const account = useStoredAccount();
  const [invisible, setInvisible] = useState(false);
  const [protectionSupported, setProtectionSupported] = useState(true);
  const [serviceUrl, setServiceUrl] = useState<string | null>(null);
  const [confirmingClear, clickClear] = useTwoStepConfirm(clearHistory);
  useCloseKeys();

  useEffect(() => {
    let mounted = true;
    readStartValues().then(
      (values) => {
        if (!mounted) return;
        setStart(values);
        setInvisible(values.invisible);
      },
      () => undefined,
    );
    appWindow.contentProtectionSupported().then(
      (supported) => mounted && setProtectionSupported(supported),
      () => undefined,
    );
    serviceHome().then(
      (url) => mounted && setServiceUrl(url),
      () => undefined,
    );
    return () => {
      mounted = false;
    };
  }, []);

  const badge = badgeFor(account);
  const email = account && typeof account.email === "string" ? account.email : null;
  const toggleInvisible = () => {
    const next = !invisible;
    setInvisible(next);
    void setScreenShareInvisible(next);
  };

  return (
    <div data-view="settings" className="flex h-full flex-col bg-bg-primary text-text-primary">
      <header className="flex items-center justify-between gap-4 border-b border-border-primary/50 px-6 py-5">
        <div className="flex items-center gap-3">
          <h1 className="text-lg font-semibold">Settings</h1>
          <span
            data-badge={badge.family}
            className={"rounded-full px-2 py-0.5 text-xs font-medium ring-1 ring-inset " + BADGE_CLASSES[badge.family]}
          >
            {badge.text}
          </span>
        </div>
        {email !== null && <span className="truncate text-sm text-text-secondary">{email}</span>}
      </header>
      <div className="flex flex-1 flex-col gap-6 overflow-y-auto p-6">
        <Row label="Theme" description="Choose your preferred theme">
          <Dropdown
            name="theme"
            title="Theme"
            header={null}
            entries={THEMES}
            chosen={theme.preference}
            onChoose={(id) => void theme.setPreference(id)}
            fill
            menuPlacement="below-right"
            menuClassName="min-w-[140px]"
          />
        </Row>
        <hr className="border-border-primary/30" />
        <ShortcutSetting />
        <DesktopShortcutSetting />
        <PresetShortcuts />
        <hr className="border-border-primary/30" />
        <Row
          label="Invisible to Screen Share"
          description={
            protectionSupported
              ? "Make Orvik AI invisible to screen sharing and screenshots"
              : "Not available on this desktop"
          }
        >
          <Switch on={invisible} disabled={!protectionSupported} onToggle={toggleInvisible} />
        </Row>
        <hr className="border-border-primary/30" />
        <Row label="Clear History" description="Clear all saved prompt history">
          <button type="button" className={DANGER_BUTTON} onClick={clickClear}>
            {confirmingClear ? "Are you sure?" : "Clear History"}
          </button>
        </Row>
        <Row>
          <button type="button" className={DANGER_BUTTON} onClick={() => void signOut()}>
            Sign Out
          </button>
        </Row>
        <div className="flex-1" />
        <footer className="flex items-center justify-between border-t border-border-primary/30 pt-4 text-xs text-text-secondary">
          <span>{`Version ${start.version}`}</span>
          {serviceUrl !== null && (
            <a
              href={serviceUrl}
              className="underline hover:text-text-primary"
              onClick={(event) => {
                event.preventDefault();
                opener.openUrl(serviceUrl).catch(() => undefined);
              }}
            >
              {new URL(serviceUrl).host}
            </a>
          )}
        </footer>
      </div>
    </div>
  );
}
