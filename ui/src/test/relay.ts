// The native layer's relay as the page meets it: takes "orvik-call" events off the
// document and answers with "orvik-reply", here with a function in place of the
// native handler (rejections carry the error text, as the web view's do).
import { CALL_EVENT, REPLY_EVENT } from "../bridge/transport";

export type PostMessage = (message: { cmd: string; args: Record<string, unknown> }) => Promise<unknown>;

export function installRelay(postMessage: PostMessage): () => void {
  const reply = (answer: object) =>
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: JSON.stringify(answer) }));
  const onCall = (event: Event) => {
    const call = JSON.parse((event as CustomEvent<string>).detail) as {
      id: number;
      cmd: string;
      args: Record<string, unknown>;
    };
    event.preventDefault();
    postMessage({ cmd: call.cmd, args: call.args }).then(
      (value) => reply({ id: call.id, value }),
      (error: unknown) =>
        reply({ id: call.id, error: String((error as { message?: unknown } | null)?.message ?? error) }),
    );
  };
  document.addEventListener(CALL_EVENT, onCall);
  return () => document.removeEventListener(CALL_EVENT, onCall);
}
