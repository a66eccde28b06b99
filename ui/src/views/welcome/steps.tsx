import { Camera, Shield, ShieldCheck } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { desktopSetup } from "../../bridge/desktop";
import { requestAccessibilityPermissions, requestScreenRecordingPermissions } from "../../bridge/program";
import { reportFailure } from "../../services/analytics";
import { KeyCap } from "../KeyCap";
import { PermissionCard } from "./PermissionCard";
import { ShortcutCard } from "./ShortcutCard";
import { useShortcutText } from "./useShortcutText";
import type { Grants } from "./permissionPolling";

// 52 px in the 700 px window (60 px ran from edge to edge on step 2), smaller in a narrower
// one; centred on every step.
const HEADING = "text-center text-[min(3.75rem,7.5vw)] leading-tight font-semibold tracking-tight text-text-primary";
// Smaller on the permission step, whose three cards on Wayland desktops fill the window.
const CARDS_HEADING = "text-center text-[min(3rem,6vw)] leading-tight font-semibold tracking-tight text-text-primary";

export function GreetingStep() {
  return (
    <div className="flex select-none flex-col items-center gap-6 text-center">
      <div className="flex size-24 items-center justify-center rounded-lg bg-gray-100 dark:bg-gray-800">
        <img src="/logo.svg" alt="" className="pointer-events-none size-20" />
      </div>
      <h1 className={HEADING}>Welcome to Orvik AI!</h1>
      <p className="max-w-md text-base text-text-secondary">
        Your desktop assistant that brings AI to every application on your computer. Summon AI in everywhere, let it
        summarise your texts, draft emails, proof read messages, translate content or do virtually any task.
      </p>
    </div>
  );
}

function UsageRow({ badge, tint, title, children }: { badge: string; tint: string; title: string; children: ReactNode }) {
  return (
    <li className="flex items-start gap-4">
      <span
        className={
          "flex size-8 shrink-0 flex-col items-center justify-center rounded-full font-bold leading-none " +
          (badge.includes("+") ? "text-[10px] " : "") +
          tint
        }
      >
        {/* A chord's keys one above the other ("Ctrl" over "J"), readable in the small circle. */}
        {badge.split("+").map((key) => (
          <span key={key}>{key}</span>
        ))}
      </span>
      <div>
        <h3 className="text-base font-semibold text-text-primary">{title}</h3>
        <p className="text-sm text-text-secondary">{children}</p>
      </div>
    </li>
  );
}

export function HowToUseStep() {
  const shortcut = useShortcutText();
  return (
    <div className="flex select-none flex-col gap-8">
      <h1 className={HEADING}>How to Use Orvik AI</h1>
      <ul className="flex flex-col gap-6">
        <UsageRow badge={shortcut.badge} tint="bg-blue-100 text-blue-700 dark:bg-blue-500/10 dark:text-blue-400" title="Quick Access">
          Press <KeyCap>{shortcut.keys}</KeyCap> from any application to open Orvik AI
        </UsageRow>
        <UsageRow badge="🧠" tint="bg-green-100 text-green-700 text-base dark:bg-green-500/10 dark:text-green-400" title="Context Awareness">
          Orvik AI understands what app you're using and can see your screen for better assistance
        </UsageRow>
        <UsageRow
          badge="✏️"
          tint="bg-purple-100 text-purple-600 text-base dark:bg-purple-500/10 dark:text-purple-400"
          title="Text Selection & Replacement"
        >
          Select text before opening Orvik AI to have it replaced or improved automatically
        </UsageRow>
      </ul>
    </div>
  );
}

function requestAccessibility() {
  requestAccessibilityPermissions().catch((error: unknown) => reportFailure("Welcome accessibility request failed", error));
}

function requestScreenRecording() {
  requestScreenRecordingPermissions().catch((error: unknown) =>
    reportFailure("Welcome screen recording request failed", error),
  );
}

export const NO_WINDOW_SCREENSHOTS = "This desktop does not let Orvik AI take a picture of your window";

export function PermissionsStep({ grants }: { grants: Grants }) {
  const [windowScreenshots, setWindowScreenshots] = useState(true);
  useEffect(() => {
    let mounted = true;
    desktopSetup.read().then(
      (setup) => mounted && setWindowScreenshots(setup.windowScreenshots),
      () => undefined,
    );
    return () => {
      mounted = false;
    };
  }, []);
  return (
    <div className="flex select-none flex-col gap-3">
      <h1 className={CARDS_HEADING}>Permissions</h1>
      <PermissionCard
        name="accessibility"
        title="Accessibility Permission"
        Icon={grants.accessibility ? ShieldCheck : Shield}
        subtitle="Required for core functionality"
        lines={["Read and understand selected text", "Insert AI-generated responses"]}
        granted={grants.accessibility}
        onEnable={requestAccessibility}
      />
      {/* Where the desktop gives no window's picture, consent would promise what cannot happen. */}
      {windowScreenshots ? (
        <PermissionCard
          name="screen-recording"
          title="Screen Recording Permission"
          Icon={Camera}
          subtitle="Enhances AI assistance with visual context"
          lines={["Capture screenshots of active window", "Provide context-aware assistance"]}
          granted={grants.screenRecording}
          optional
          onEnable={requestScreenRecording}
        />
      ) : (
        <PermissionCard
          name="screen-recording"
          title="Screen Recording Permission"
          Icon={Camera}
          subtitle={NO_WINDOW_SCREENSHOTS}
          granted={false}
        />
      )}
      <ShortcutCard />
    </div>
  );
}

export function AllSetStep({ finishing, onFinish }: { finishing: boolean; onFinish(): void }) {
  const shortcut = useShortcutText();
  return (
    <div className="flex flex-col items-center gap-6 text-center">
      <div className="select-none text-6xl" aria-hidden="true">
        🎉
      </div>
      <h1 className={"select-none " + HEADING}>You're All Set!</h1>
      <p className="max-w-md select-none text-base text-text-secondary">
        Orvik AI is ready to assist you. Remember to press <KeyCap>{shortcut.keys}</KeyCap> from any application to get
        started.
      </p>
      <button
        type="button"
        disabled={finishing}
        onClick={onFinish}
        className="rounded-lg bg-linear-to-r from-primary to-secondary px-8 py-3 text-lg font-semibold text-white transition-opacity hover:opacity-90"
      >
        Start Using Orvik AI
      </button>
    </div>
  );
}
