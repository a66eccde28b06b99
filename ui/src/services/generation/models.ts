export const MODELS = [
  { id: "auto", label: "Auto" },
  { id: "gpt-5-mini", label: "GPT-5 Mini" },
  { id: "gpt-4.1-mini", label: "GPT-4.1 Mini" },
  { id: "gpt-4o-mini", label: "GPT-4o Mini" },
  { id: "gemini-2.5-flash", label: "Gemini 2.5 Flash" },
] as const;

export type ModelId = (typeof MODELS)[number]["id"];

export type Mode = "insert" | "quick-question";

export const MODE_LABELS: Record<Mode, string> = {
  insert: "Insert",
  "quick-question": "Quick Question",
};
