import { ArrowLeft, ArrowRight } from "lucide-react";
import { useEffect, useState } from "react";
import { finishWelcome, reportWelcomePageView } from "../../services/welcomeReports";
import { pollPermissions, type Grants } from "./permissionPolling";
import { AllSetStep, GreetingStep, HowToUseStep, PermissionsStep } from "./steps";

interface StepRule {
  back: boolean;
  next: string | null;
}

const STEPS: readonly StepRule[] = [
  { back: false, next: "Get Started" },
  { back: true, next: "Continue" },
  { back: true, next: "Continue" },
  { back: true, next: null },
];
const PERMISSIONS_STEP = 2;
const LAST_STEP = STEPS.length - 1;

function ProgressMarks({ step }: { step: number }) {
  return (
    <div className="flex items-center gap-1.5" aria-hidden="true">
      {STEPS.map((_, index) => (
        <span
          key={index}
          data-mark={index < step ? "done" : index === step ? "current" : "later"}
          className={
            "h-1.5 rounded-full transition-all duration-300 " +
            (index === step ? "w-6 bg-secondary" : index < step ? "w-1.5 bg-secondary" : "w-1.5 bg-gray-300 dark:bg-gray-700")
          }
        />
      ))}
    </div>
  );
}

const FOOTER_BUTTON = "flex items-center gap-2 rounded-md px-4 py-2 text-sm font-medium transition-colors";

function NextButton({ text, blocked, onClick }: { text: string; blocked: boolean; onClick(): void }) {
  if (!blocked) {
    return (
      <button
        type="button"
        onClick={onClick}
        className={FOOTER_BUTTON + " bg-linear-to-r from-primary to-secondary text-white hover:opacity-90"}
      >
        {text}
        <ArrowRight size={16} aria-hidden="true" />
      </button>
    );
  }
  return (
    <div className="group relative">
      <button type="button" disabled className={FOOTER_BUTTON + " cursor-not-allowed bg-bg-tertiary text-text-secondary"}>
        {text}
        <ArrowRight size={16} aria-hidden="true" />
      </button>
      <div
        role="tooltip"
        className={
          "pointer-events-none invisible absolute bottom-full right-0 mb-2 whitespace-nowrap rounded-md bg-gray-900 " +
          "px-3 py-1.5 text-xs text-white opacity-0 shadow-lg transition-opacity group-hover:visible group-hover:opacity-100"
        }
      >
        Please enable accessibility permission to continue
      </div>
    </div>
  );
}

/** The view of the `welcome` window: four steps ending onboarding for good. */
export function WelcomeView() {
  const [step, setStep] = useState(0);
  const [grants, setGrants] = useState<Grants>({ accessibility: false, screenRecording: false });
  const [finishing, setFinishing] = useState(false);

  useEffect(() => reportWelcomePageView(), []);
  useEffect(() => (step === PERMISSIONS_STEP ? pollPermissions(setGrants) : undefined), [step]);

  const rule = STEPS[step]!;
  const finish = () => {
    setFinishing(true);
    void finishWelcome().finally(() => setFinishing(false));
  };

  return (
    <div data-view="welcome" data-step={step + 1} className="flex h-full min-h-[400px] flex-col bg-bg-primary p-6 text-text-primary">
      {/* Centred by auto margins, not justify-center: a step taller than the window (three
          permission cards on Wayland) then scrolls from its top instead of losing its heading. */}
      <div className="flex flex-1 flex-col overflow-y-auto">
        <div className="my-auto">
          {step === 0 && <GreetingStep />}
          {step === 1 && <HowToUseStep />}
          {step === 2 && <PermissionsStep grants={grants} />}
          {step === 3 && <AllSetStep finishing={finishing} onFinish={finish} />}
        </div>
      </div>
      <footer className="mt-6 flex items-center justify-between border-t border-border-primary/50 pt-6">
        <div className="flex items-center gap-3">
          <span className="text-sm text-text-secondary">{`Step ${step + 1} of ${STEPS.length}`}</span>
          <ProgressMarks step={step} />
        </div>
        <div className="flex items-center gap-3">
          {rule.back && (
            <button
              type="button"
              onClick={() => setStep((s) => (s > 0 ? s - 1 : s))}
              className={FOOTER_BUTTON + " text-text-secondary hover:text-text-primary"}
            >
              <ArrowLeft size={16} aria-hidden="true" />
              Back
            </button>
          )}
          {rule.next !== null && (
            <NextButton
              text={rule.next}
              blocked={step === PERMISSIONS_STEP && !grants.accessibility}
              onClick={() => setStep((s) => (s < LAST_STEP ? s + 1 : s))}
            />
          )}
        </div>
      </footer>
    </div>
  );
}
