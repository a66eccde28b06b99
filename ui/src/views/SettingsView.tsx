// Placeholder for the settings window.
export function SettingsView() {
  return (
    <div data-view="settings" className="h-full bg-bg-primary p-4 text-sm text-text-primary">
      settings
    </div>
  );
}
