/** One answered quick question. */
export interface ConversationEntry {
  prompt: string;
  answer: string;
  createdAt: number;
}

/** The quick question on display: the prompt as sent and the answer received so far. */
export interface Exchange {
  question: string;
  answer: string;
  /** The user stopped the answer before it ended. */
  stopped?: boolean;
}

/** The summoning application, from the last app_focused event. */
export interface AppContext {
  displayName: string;
  name: string;
  windowId: string;
}

/** An error of /api/generate as shown to the user. */
export interface ShownError {
  message: string;
  type?: string;
}
