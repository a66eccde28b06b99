// Answer generation: one POST to /api/generate whose body streams back as Markdown.

import type { HttpResponse } from "../../bridge/http";
import { clipboard } from "../../bridge/clipboard";
import { hideWindow, insertText } from "../../bridge/program";
import { reportFailure, trackEvent } from "../analytics";
import { appendPromptHistory, type HistoryEntry } from "../promptHistory";
import { authorisedRequest, versionHeaders } from "../service/authorisedRequest";
import { serviceAddress, serviceHost, ServicePath } from "../service/serviceAddress";
import type { AppContext, ConversationEntry, ShownError } from "./conversation";
import { EMPTY_RESPONSE, errorFromBody, unreachableError } from "./errorAnswer";
import type { Mode, ModelId } from "./models";
import { captureWindow } from "./windowScreenshot";
import { timed } from "../pageTiming";

export interface GenerationInput {
  prompt: string;
  model: ModelId;
  mode: Mode;
  appContext: AppContext | null;
  selectedText: string | null;
  sendScreenshot: boolean;
  /** The conversation before this request, oldest first. */
  history: ConversationEntry[];
  /**
   * Aborting abandons the request until its answer has ended; aborting with `STOPPED` as
   * the reason keeps what arrived, as an answer the user cut short.
   */
  signal?: AbortSignal;
}

/** The abort reason of a stop asked for by the user (a hide gives none). */
export const STOPPED = Symbol("stopped");

/** How far a stopped generation had come. */
export interface StoppedGeneration {
  question: string;
  mode: Mode;
  /** The quick question's exchange was already on display. */
  exchangeStarted: boolean;
}

/** What a generation does to the panel; the panel decides whether a late call still applies. */
export interface GenerationHooks {
  signOut(): void;
  showError(error: ShownError): void;
  /** The service answered: an error saying it could not be reached is out of date. */
  reached(): void;
  /** A quick question's answer starts: show the exchange, clear the box, scroll to the end. */
  startExchange(question: string): void;
  appendAnswer(text: string): void;
  /** The prompt was recorded (null: nothing recorded); history browsing ends. */
  recorded(history: HistoryEntry[] | null): void;
  answered(entry: ConversationEntry): void;
  clearPrompt(): void;
  /** The user stopped the generation; what arrived stays. */
  stopped(stop: StoppedGeneration): void;
}

export interface GenerationRequestBody {
  prompt: string;
  model: ModelId;
  mode: Mode;
  context: { screenshot?: string; selectedText: string | null; appName?: string };
  history: ConversationEntry[];
}

export function requestBody(input: GenerationInput, screenshot: string | undefined): GenerationRequestBody {
  // Members left undefined are left out of the JSON text.
  const context: GenerationRequestBody["context"] = {
    screenshot,
    selectedText: input.selectedText === "" ? null : input.selectedText,
    appName: input.appContext?.displayName,
  };
  return { prompt: input.prompt, model: input.model, mode: input.mode, context, history: input.history };
}

/** Reads past empty chunks; null when the body ends without a byte. */
async function firstBytes(reader: ReadableStreamDefaultReader<Uint8Array>): Promise<Uint8Array | null> {
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return null;
    if (value.length > 0) return value;
  }
}

/**
 * Runs one generation to its end. A request that gets no answer at all shows where the
 * service was looked for; a stream broken later and a failed history write end it
 * silently. It never rejects.
 */
export async function generate(input: GenerationInput, hooks: GenerationHooks): Promise<void> {
  try {
    await run(input, hooks);
  } catch {
    // The stream broken or the history write failing: the generation just ends.
  }
}

/** The request, or null once the user has been told that it reached no service. */
async function send(
  input: GenerationInput,
  screenshot: string | undefined,
  hooks: GenerationHooks,
): Promise<HttpResponse | null> {
  const url = await serviceAddress(ServicePath.generate);
  try {
    return await authorisedRequest(url, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...(await versionHeaders()) },
      body: JSON.stringify(requestBody(input, screenshot)),
      signal: input.signal,
    });
  } catch (error) {
    // A hide abandoned it: nobody is waiting for a message.
    if (input.signal?.aborted) throw error;
    // Silence here looked like a panel that ignores Enter; the prompt stays for another try.
    hooks.showError(unreachableError(await serviceHost()));
    return null;
  }
}

function stoppedByUser(input: GenerationInput): boolean {
  return input.signal?.aborted === true && input.signal.reason === STOPPED;
}

/** What arrived of the answer so far, kept for a stop that ends the stream early. */
interface Arrived {
  text: string;
  exchangeStarted: boolean;
}

async function run(input: GenerationInput, hooks: GenerationHooks): Promise<void> {
  const arrived: Arrived = { text: "", exchangeStarted: false };
  try {
    await ask(input, hooks, arrived);
  } catch (error) {
    if (!stoppedByUser(input)) throw error;
    await keepStopped(input, hooks, arrived);
  }
}

/** A stopped answer is recorded as an answered one; an insert inserts nothing of it. */
async function keepStopped(input: GenerationInput, hooks: GenerationHooks, arrived: Arrived): Promise<void> {
  const { prompt, mode } = input;
  hooks.stopped({ question: prompt, mode, exchangeStarted: arrived.exchangeStarted });
  hooks.recorded(await appendPromptHistory(prompt).catch((error: unknown) => {
    reportFailure("Error saving prompt history", error);
    return null;
  }));
  if (mode === "quick-question" && arrived.text !== "") {
    hooks.answered({ prompt, answer: arrived.text, createdAt: Date.now() });
  }
}

async function ask(input: GenerationInput, hooks: GenerationHooks, arrived: Arrived): Promise<void> {
  const { prompt, mode, appContext } = input;
  const screenshot =
    appContext && input.sendScreenshot ? await captureWindow(appContext.windowId) : undefined;

  const response = await send(input, screenshot, hooks);
  if (response === null) return;
  hooks.reached();

  void trackEvent("GENERATE_REQUEST_SENT", {
    model: input.model,
    screenshot: screenshot !== undefined,
    prompt_chars: String(prompt.length),
    selected_text_chars: String(input.selectedText?.length ?? 0),
    mode,
  });

  if (response.status === 401) {
    await release(response);
    hooks.signOut();
    return;
  }
  if (!response.ok) {
    hooks.showError(errorFromBody(await response.text()));
    return;
  }

  const text = await readAnswer(response, input, hooks, arrived);
  if (text === null) return;

  if (mode === "insert") {
    // The answer must reach the user whatever becomes of the history.
    hooks.recorded(await appendPromptHistory(prompt).catch((error: unknown) => {
      reportFailure("Error saving prompt history", error);
      return null;
    }));
    await insertAnswer(text, hooks);
    return;
  }
  hooks.recorded(await appendPromptHistory(prompt));
  hooks.answered({ prompt, answer: text, createdAt: Date.now() });
}


async function release(response: HttpResponse): Promise<void> {
  await response.body.cancel().catch(() => undefined);
}

/** Streams the body as UTF-8 text; null (with "Empty response" shown) when it has no bytes. */
async function readAnswer(
  response: HttpResponse,
  input: GenerationInput,
  hooks: GenerationHooks,
  arrived: Arrived,
): Promise<string | null> {
  const reader = response.body.getReader();
  const first = await firstBytes(reader);
  if (first === null) {
    hooks.showError({ message: EMPTY_RESPONSE });
    return null;
  }

  const quick = input.mode === "quick-question";
  if (quick) {
    hooks.startExchange(input.prompt);
    arrived.exchangeStarted = true;
  }

  // A character split between chunks is held back until the next chunk completes it.
  const decoder = new TextDecoder("utf-8");
  const take = (text: string) => {
    if (text === "") return;
    arrived.text += text;
    if (quick) hooks.appendAnswer(text);
  };
  timed("answer: chunk", () => take(decoder.decode(first, { stream: true })));
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    timed("answer: chunk", () => take(decoder.decode(value, { stream: true })));
  }
  take(decoder.decode());
  return arrived.text;
}

/** How the native layer's refusal to paste a multi-line answer into a terminal starts. */
const TERMINAL_REFUSAL = "Not pasted into ";
/**
 * In the native layer's answer when the application never asked for the pasted text; the
 * panel then shows again by itself, offering to type the answer there instead.
 */
const PASTE_NOT_TAKEN = " did not ask for the text after ";

async function insertAnswer(answer: string, hooks: GenerationHooks): Promise<void> {
  let failure: unknown;
  try {
    await insertText(answer);
    hooks.clearPrompt();
    return;
  } catch (error) {
    failure = error;
    reportFailure("Error inserting text", error);
  }
  // The answer must not be lost: it goes to the clipboard and the panel steps aside.
  const copied = await clipboard.writeText(answer).then(
    () => true,
    (error: unknown) => {
      reportFailure("Error copying the answer", error);
      return false;
    },
  );
  hooks.clearPrompt();
  const message = failure instanceof Error ? failure.message : String(failure);
  if (message.startsWith(TERMINAL_REFUSAL)) {
    // Nothing happened in the terminal: the panel stays to say why, and where the answer is
    // (in the one short line the panel has for a message).
    hooks.showError({
      message: copied ? "Copied, not pasted: a terminal would run each line" : "Not pasted: a terminal would run each line",
    });
    return;
  }
  if (message.includes(PASTE_NOT_TAKEN)) return;
  await hideWindow().catch(() => undefined);
}
