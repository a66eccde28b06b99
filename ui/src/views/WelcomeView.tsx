// Placeholder for the welcome flow.
export function WelcomeView() {
  return (
    <div data-view="welcome" className="h-full bg-bg-primary p-4 text-sm text-text-primary">
      welcome
    </div>
  );
}
