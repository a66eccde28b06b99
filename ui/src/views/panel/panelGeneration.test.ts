import { describe, expect, it } from "vitest";
import { parseAppFocused } from "../../bridge/program";
import { EMPTY_RESPONSE, UNEXPECTED_ERROR } from "../../services/generation/errorAnswer";
import { errorReports } from "../../test/analyticsConfig";
import { eventually, realDelay } from "../../test/eventually";
import { customEvents } from "../../test/panelNative";
import { gate, type ServiceAnswer } from "../../test/scriptedService";
import { PASSWORD_FIELDS_LEFT_ALONE, PRESET_GONE, STOPPED_NOTHING_INSERTED } from "./panelModel";
import { CREDENTIAL, usePanelModelKit } from "./panelModel.testkit";

const panel = usePanelModelKit();

// As the page receives them from the program.
const QUICK = parseAppFocused({ name: "code", window_id: "42", selected_text: "sel", is_input_focused: false });
const INSERT = parseAppFocused({ name: "gedit", window_id: "7", selected_text: "", is_input_focused: true });

async function ask(prompt: string) {
  panel.model.edit(prompt);
  await panel.model.generate();
}

const generateBodies = () => panel.service.requestsTo("/api/generate").map((request) => JSON.parse(request.body));

describe("over a password field", () => {
  it("says it is left alone, answers in the panel and sends no screenshot", async () => {
    await panel.start();
    panel.model.summon(
      parseAppFocused({ name: "login", window_id: "42", selected_text: "••••", is_input_focused: true, is_password_field: true }),
    );
    expect(panel.state()).toMatchObject({
      mode: "quick-question",
      inputFocused: false,
      selectedText: null,
      error: { message: PASSWORD_FIELDS_LEFT_ALONE },
    });
    panel.model.setMode("insert");
    expect(panel.state().mode).toBe("quick-question");
    panel.service.queue("/api/generate", { chunks: [Buffer.from("an answer")] });
    await ask("what now?");
    await eventually(() => expect(panel.state().exchange?.answer).toBe("an answer"));
    expect(generateBodies()[0].context).not.toHaveProperty("screenshot");
    expect(panel.native.callsOf("window.screenshot")).toEqual([]);
    expect(panel.native.callsOf("insert_text")).toEqual([]);
  });
});

describe("a quick question", () => {
  it("streams the answer, decoding characters split across chunks, and records it", async () => {
    await panel.start();
    panel.model.summon(QUICK);
    const text = "Grüße € 😀 done";
    const bytes = Buffer.from(text, "utf8");
    // Cut inside ü (2 bytes), € (3 bytes) and 😀 (4 bytes).
    const cuts = [3, 10, 11, 15, 17, bytes.length];
    const chunks = cuts.map((end, i) => bytes.subarray(i === 0 ? 0 : cuts[i - 1]!, end));
    panel.service.queue("/api/generate", { chunks });
    const seen: string[] = [];
    panel.model.subscribe(() => {
      const answer = panel.state().exchange?.answer;
      if (answer !== undefined && answer !== seen.at(-1)) seen.push(answer);
    });

    await ask(" What is this? ");

    expect(seen.at(-1)).toBe(text);
    expect(seen.length).toBeGreaterThan(2);
    expect(seen.join("")).not.toContain("\uFFFD");
    expect(panel.state()).toMatchObject({
      prompt: "",
      running: false,
      error: null,
      exchange: { question: " What is this? ", answer: text },
      conversation: [{ prompt: " What is this? ", answer: text, createdAt: expect.any(Number) }],
      history: [{ prompt: "What is this?", createdAt: expect.any(Number) }],
      historyIndex: null,
    });
    expect(panel.native.store.get("promptHistory")).toEqual(panel.state().history);

    const [request] = panel.service.requestsTo("/api/generate");
    expect(request!.method).toBe("POST");
    expect(request!.headers).toMatchObject({
      "content-type": "application/json",
      "x-orvik-version": "0.1.4",
      authcookies: CREDENTIAL,
    });
    expect(request!.body).toBe(
      '{"prompt":" What is this? ","model":"auto","mode":"quick-question","context":{"screenshot":"iVBORw0KGgo=",' +
        '"selectedText":"sel","appName":"Code"},"history":[]}',
    );
    expect(panel.native.callsOf("window.screenshot")).toEqual([{ windowId: "42" }]);
    expect(panel.native.callsOf("read_screenshot_as_base64")).toEqual([{ path: "/tmp/orvik/window-42.png" }]);
    await eventually(() =>
      expect(customEvents(panel.analytics)).toContainEqual([
        "GENERATE_REQUEST_SENT",
        { model: "auto", screenshot: true, prompt_chars: "15", selected_text_chars: "3", mode: "quick-question" },
      ]),
    );
  });

  it("counts the request when the head arrives, while the service still holds the body", async () => {
    await panel.start();
    panel.model.summon(QUICK);
    const body = gate();
    panel.service.queue("/api/generate", { chunks: [body.promise, "Late answer."] });
    const asked = ask("question");
    await eventually(() =>
      expect(customEvents(panel.analytics).map(([name]) => name)).toContain("GENERATE_REQUEST_SENT"),
    );
    expect(panel.state().exchange?.answer ?? "").toBe("");
    body.open();
    await asked;
    expect(panel.state().exchange?.answer).toBe("Late answer.");
  });

  it("sends the first exchange as the second question's history, and none after a hide", async () => {
    await panel.start();
    panel.model.summon(QUICK);
    panel.service.queue("/api/generate", { body: "First answer." }, { body: "Second answer." }, { body: "Third." });
    panel.model.setModel("gemini-2.5-flash");
    await ask("first");
    await ask("second");
    panel.model.hide();
    panel.model.summon(QUICK);
    await ask("third");

    const [first, second, third] = generateBodies();
    expect(first.history).toEqual([]);
    expect(second.history).toEqual([{ prompt: "first", answer: "First answer.", createdAt: expect.any(Number) }]);
    expect(second.model).toBe("gemini-2.5-flash");
    expect(third.history).toEqual([]);
    expect(panel.state().history.map((entry) => entry.prompt)).toEqual(["third", "second", "first"]);
  });
});

describe("answers that are not an answer", () => {
  it.each<[string, ServiceAnswer, { message: string; type?: string } | null]>([
    ["402 BILLING", { status: 402, json: { message: "Out of credits", type: "BILLING" } }, { message: "Out of credits", type: "BILLING" }],
    ["400 without a message", { status: 400, json: { type: "INVALID_REQUEST" } }, { message: UNEXPECTED_ERROR, type: "INVALID_REQUEST" }],
    ["500 with an HTML page", { status: 500, body: "<html><body>Internal error</body></html>" }, { message: UNEXPECTED_ERROR }],
    ["204", { status: 204 }, { message: EMPTY_RESPONSE }],
    ["200 with no bytes", { body: "" }, { message: EMPTY_RESPONSE }],
  ])("%s shows %j and keeps the prompt", async (_, answer, error) => {
    await panel.start();
    panel.model.summon(QUICK);
    panel.service.queue("/api/generate", answer);
    await ask("question");
    expect(panel.state()).toMatchObject({ error, prompt: "question", running: false, exchange: null, signedIn: true });
    expect(panel.state().history).toEqual([]);
    expect(panel.native.store.has("promptHistory")).toBe(false);
  });

  it("signs out on 401 with nothing shown, the prompt kept and the request still counted", async () => {
    await panel.start();
    panel.service.queue("/api/generate", { status: 401, json: { message: "Unauthorized" } });
    await ask("question");
    expect(panel.state()).toMatchObject({ signedIn: false, error: null, prompt: "question", running: false });
    expect(panel.native.store.get("AuthCookies")).toBe("");
    await eventually(() =>
      expect(customEvents(panel.analytics).map(([name]) => name)).toContain("GENERATE_REQUEST_SENT"),
    );
  });

  it("names the service that gave no answer, keeps the prompt, and an answered retry clears it", async () => {
    await panel.start();
    panel.model.summon(QUICK);
    panel.service.queue("/api/generate", { drop: true }, { body: "ok" });
    await ask("question");
    const where = new URL(panel.service.origin).host;
    expect(panel.state()).toMatchObject({
      error: { message: `Cannot reach the Orvik AI service at ${where}` },
      prompt: "question",
      running: false,
      exchange: null,
    });
    expect(panel.state().history).toEqual([]);

    await panel.model.generate();
    expect(panel.state()).toMatchObject({ error: null, exchange: { question: "question", answer: "ok" } });
  });

  it("keeps a shown error through a later successful answer until the prompt is edited", async () => {
    await panel.start();
    panel.model.summon(QUICK);
    panel.service.queue("/api/generate", { status: 402, json: { message: "Out of credits", type: "BILLING" } }, { body: "ok" });
    await ask("question");
    await panel.model.generate();
    expect(panel.state().exchange?.answer).toBe("ok");
    expect(panel.state().error).toEqual({ message: "Out of credits", type: "BILLING" });
    panel.model.edit("x");
    expect(panel.state().error).toBeNull();
  });
});

describe("insert mode", () => {
  it("hands the whole answer to insert_text and clears the box", async () => {
    await panel.start();
    panel.model.summon(INSERT);
    expect(panel.state().mode).toBe("insert");
    panel.service.queue("/api/generate", { chunks: ["Dear ", "Ada,\n", "thanks."] });
    await ask("write a reply");
    expect(panel.native.callsOf("insert_text")).toEqual([{ text: "Dear Ada,\nthanks." }]);
    expect(panel.state()).toMatchObject({ prompt: "", exchange: null, conversation: [], running: false });
    expect(panel.state().history[0]!.prompt).toBe("write a reply");
    expect(JSON.parse(panel.service.requestsTo("/api/generate")[0]!.body).context).toEqual({
      screenshot: "iVBORw0KGgo=",
      selectedText: null,
      appName: "Gedit",
    });
    expect(panel.native.callsOf("clipboard.write_text")).toEqual([]);
  });

  it("falls back to the clipboard and hides the panel when insertion fails", async () => {
    await panel.start({
      handlers: {
        insert_text: () => {
          throw new Error("Native paste failed: Failed to create key down event");
        },
      },
    });
    panel.model.summon(INSERT);
    panel.service.queue("/api/generate", { body: "the answer" });
    await ask("write");
    expect(panel.native.callsOf("clipboard.write_text")).toEqual([{ text: "the answer" }]);
    expect(panel.native.callsOf("hide_window")).toEqual([{}]);
    expect(panel.state().prompt).toBe("");
    await eventually(() =>
      expect(errorReports(panel.analytics)).toEqual([
        { name: "Error inserting text", message: "Native paste failed: Failed to create key down event" },
      ]),
    );
  });

  it("stays and says why when a multi-line answer is refused for a terminal, with the answer on the clipboard", async () => {
    const refusal = "Not pasted into XTerm: the answer has several lines, and a terminal takes each line break as Enter";
    await panel.start({
      handlers: {
        insert_text: () => {
          throw new Error(refusal);
        },
      },
    });
    panel.model.summon(INSERT);
    panel.service.queue("/api/generate", { body: "ls\nrm -rf build" });
    await ask("write");
    expect(panel.native.callsOf("clipboard.write_text")).toEqual([{ text: "ls\nrm -rf build" }]);
    expect(panel.native.callsOf("hide_window")).toEqual([]);
    expect(panel.state().error).toEqual({ message: "Copied, not pasted: a terminal would run each line" });
  });

  it("offers to type an answer the application took no paste of, stays, and types it on the click", async () => {
    let failTyping = true;
    await panel.start({
      handlers: {
        insert_text: () => {
          // The native side shows the panel again and says why, then answers the error.
          panel.native.dispatch("window_hidden", null);
          panel.native.dispatch("paste_not_taken", { name: "remmina" });
          throw new Error("remmina did not ask for the text after ctrl+v; nothing was pasted");
        },
        "insert.type_instead": () => {
          if (failTyping) throw new Error("Typing into Remmina was not kept: keychords.json is not a JSON object");
          return null;
        },
      },
    });
    panel.model.summon(INSERT);
    panel.service.queue("/api/generate", { body: "the answer" });
    await ask("write");
    expect(panel.native.callsOf("clipboard.write_text")).toEqual([{ text: "the answer" }]);
    expect(panel.native.callsOf("hide_window")).toEqual([]);
    await eventually(() =>
      expect(panel.state()).toMatchObject({
        error: { message: "Copied: Remmina took no paste" },
        typeOffer: "Remmina",
      }),
    );
    await panel.model.typeInstead();
    expect(panel.state()).toMatchObject({
      error: { message: "Typing into Remmina was not kept: keychords.json is not a JSON object" },
      typeOffer: null,
    });
    await panel.model.typeInstead();
    expect(panel.native.callsOf("insert.type_instead")).toEqual([{}]);

    panel.native.dispatch("paste_not_taken", { name: "remmina" });
    await eventually(() => expect(panel.state().typeOffer).toBe("Remmina"));
    failTyping = false;
    await panel.model.typeInstead();
    expect(panel.native.callsOf("insert.type_instead")).toEqual([{}, {}]);
    panel.native.dispatch("window_hidden", null);
    await eventually(() => expect(panel.state()).toMatchObject({ error: null, typeOffer: null }));
  });

  it("reports a clipboard fallback that fails, and still hides the panel", async () => {
    await panel.start({
      handlers: {
        insert_text: () => {
          throw new Error("The window of gedit did not take the focus back; nothing was pasted");
        },
        "clipboard.write_text": () => {
          throw new Error("Failed to own the CLIPBOARD selection");
        },
      },
    });
    panel.model.summon(INSERT);
    panel.service.queue("/api/generate", { body: "the answer" });
    await ask("write");
    expect(panel.native.callsOf("hide_window")).toEqual([{}]);
    await eventually(() =>
      expect(errorReports(panel.analytics)).toEqual([
        { name: "Error inserting text", message: "The window of gedit did not take the focus back; nothing was pasted" },
        { name: "Error copying the answer", message: "Failed to own the CLIPBOARD selection" },
      ]),
    );
  });

  it("inserts the answer even when the prompt history cannot be written, and reports that", async () => {
    await panel.start({
      handlers: {
        "store.set": ({ key }) => {
          if (key === "promptHistory") throw new Error("disk full");
          return null;
        },
      },
    });
    panel.model.summon(INSERT);
    panel.service.queue("/api/generate", { body: "the answer" });
    await ask("write");
    expect(panel.native.callsOf("insert_text")).toEqual([{ text: "the answer" }]);
    expect(panel.native.callsOf("clipboard.write_text")).toEqual([]);
    expect(panel.state()).toMatchObject({ prompt: "", running: false });
    await eventually(() =>
      expect(errorReports(panel.analytics)).toEqual([{ name: "Error saving prompt history", message: "disk full" }]),
    );
  });
});

describe("a preset's shortcut", () => {
  it("runs the preset at once: inserted over an input, in the panel elsewhere or when so marked", async () => {
    panel.service.fallback["/api/presets"] = { json: { presets: [{ id: 3, name: "Shout", prompt: "Make it loud" }] } };
    await panel.start();
    await eventually(() => expect(panel.model.presets.list).toHaveLength(1));
    const cases = [
      { summoned: INSERT, mode: "insert", expected: "insert", inserted: 1 },
      { summoned: INSERT, mode: "quick-question", expected: "quick-question", inserted: 0 },
      { summoned: QUICK, mode: "insert", expected: "quick-question", inserted: 0 },
    ] as const;
    for (const c of cases) {
      panel.model.hide();
      panel.model.summon(c.summoned);
      panel.service.queue("/api/generate", { body: "LOUD" });
      const before = panel.native.callsOf("insert_text").length;
      await panel.model.runPreset({ id: "3", mode: c.mode });
      const body = generateBodies().at(-1);
      expect(body).toMatchObject({ prompt: "Make it loud", mode: c.expected });
      expect(panel.native.callsOf("insert_text").length - before).toBe(c.inserted);
    }
    expect(generateBodies().at(-1).context.selectedText).toBe("sel");
  });

  it("says so when the preset is gone, after asking the service again", async () => {
    await panel.start();
    panel.model.summon(INSERT);
    await realDelay(300);
    const asked = panel.service.requestsTo("/api/presets").length;
    await panel.model.runPreset({ id: "9", mode: "insert" });
    expect(panel.service.requestsTo("/api/presets").length).toBe(asked + 1);
    expect(panel.state().error).toEqual({ message: PRESET_GONE });
    expect(generateBodies()).toEqual([]);
  });
});

describe("the request's context", () => {
  const failingCapture = {
    "window.screenshot": () => {
      throw new Error("window 42 is gone");
    },
  };

  it.each([
    ["before any summon", null, {}, {}, { selectedText: null }, []],
    ["with screenshots off", QUICK, { sendScreenshot: false }, {}, { selectedText: "sel", appName: "Code" }, []],
    [
      "when the capture fails",
      QUICK,
      {},
      failingCapture,
      { selectedText: "sel", appName: "Code" },
      [{ name: "Error getting window screenshot", message: "window 42 is gone" }],
    ],
  ] as const)("%s", async (_, summon, store, handlers, context, reports) => {
    await panel.start({ store, handlers });
    if (summon) panel.model.summon(summon);
    panel.service.queue("/api/generate", { body: "ok" });
    await ask("hi");
    expect(generateBodies()[0].context).toEqual(context);
    if (Object.keys(handlers).length === 0) expect(panel.native.callsOf("window.screenshot")).toEqual([]);
    await realDelay(50);
    expect(errorReports(panel.analytics)).toEqual(reports);
  });
});

describe("sending", () => {
  it("sends nothing for a blank prompt or while a generation runs", async () => {
    await panel.start();
    const slow = gate();
    panel.service.queue("/api/generate", { chunks: ["partial", slow.promise, " end"] });
    await ask("  \n ");
    expect(panel.service.requestsTo("/api/generate")).toHaveLength(0);
    panel.model.edit("go");
    const running = panel.model.generate();
    await eventually(() => expect(panel.service.requestsTo("/api/generate")).toHaveLength(1));
    expect(panel.state().running).toBe(true);
    await panel.model.generate();
    slow.open();
    await running;
    expect(panel.service.requestsTo("/api/generate")).toHaveLength(1);
  });

  it.each([
    ["quick question", QUICK],
    ["insert", INSERT],
  ])("abandons a %s that is still streaming when the panel hides", async (_, summoned) => {
    await panel.start();
    panel.model.summon(summoned);
    const slow = gate();
    panel.service.queue("/api/generate", { chunks: ["partial", slow.promise, " end"] });
    panel.model.edit("go");
    const running = panel.model.generate();
    await eventually(() => expect(panel.native.openTransfers()).toBe(1));
    await realDelay(50);
    panel.model.hide();
    await running;
    // The transfer is stopped while the service still holds the rest of the body.
    await eventually(() => expect(panel.native.openTransfers()).toBe(0));
    slow.open();
    await realDelay(50);
    expect(panel.state()).toMatchObject({ exchange: null, conversation: [], running: false, prompt: "" });
    expect(panel.native.store.has("promptHistory")).toBe(false);
    // Never pasted later into whatever window is in front.
    expect(panel.native.callsOf("insert_text")).toEqual([]);
  });
});

describe("stopping", () => {
  async function stopWhile(summoned: typeof QUICK, answer: Parameters<typeof panel.service.queue>[1], arrived: () => boolean) {
    await panel.start();
    panel.model.summon(summoned);
    panel.service.queue("/api/generate", answer);
    panel.model.edit("go on");
    const running = panel.model.generate();
    await eventually(() => expect(arrived()).toBe(true));
    expect(panel.model.stop()).toBe(true);
    await running;
    // The service sees the client go while it still holds the rest.
    await eventually(() => expect(panel.native.openTransfers()).toBe(0));
  }

  it("keeps what arrived of a quick question, marks it stopped and records it as answered", async () => {
    const rest = gate();
    await stopWhile(QUICK, { chunks: ["Half an ", "answer", rest.promise, " and more"] }, () => panel.state().exchange?.answer === "Half an answer");
    rest.open();
    await realDelay(50);
    expect(panel.state()).toMatchObject({
      running: false,
      error: null,
      prompt: "",
      exchange: { question: "go on", answer: "Half an answer", stopped: true },
      conversation: [{ prompt: "go on", answer: "Half an answer" }],
    });
    expect(panel.state().history.map((entry) => entry.prompt)).toEqual(["go on"]);
    expect(panel.native.store.get("promptHistory")).toEqual(panel.state().history);
    // The follow-up carries the answer as far as it came.
    panel.service.queue("/api/generate", { body: "More." });
    await ask("and?");
    expect(generateBodies()[1].history).toEqual([{ prompt: "go on", answer: "Half an answer", createdAt: expect.any(Number) }]);
  });

  it("shows the question with the mark when stopped before the first word", async () => {
    const head = gate();
    await stopWhile(QUICK, { hold: head.promise, body: "late" }, () => panel.service.requestsTo("/api/generate").length === 1);
    head.open();
    await realDelay(50);
    expect(panel.state()).toMatchObject({
      running: false,
      prompt: "",
      exchange: { question: "go on", answer: "", stopped: true },
      conversation: [],
    });
    expect(panel.state().history.map((entry) => entry.prompt)).toEqual(["go on"]);
  });

  it("inserts nothing of a stopped insert, keeps the prompt and says so", async () => {
    const rest = gate();
    await stopWhile(INSERT, { chunks: ["Dear ", rest.promise, "Ada"] }, () => panel.native.openTransfers() === 1);
    rest.open();
    await realDelay(50);
    expect(panel.native.callsOf("insert_text")).toEqual([]);
    expect(panel.native.callsOf("clipboard.write_text")).toEqual([]);
    expect(panel.state()).toMatchObject({
      running: false,
      prompt: "go on",
      exchange: null,
      error: { message: STOPPED_NOTHING_INSERTED },
    });
    expect(panel.state().history.map((entry) => entry.prompt)).toEqual(["go on"]);
  });

  it("has nothing to stop when no answer runs", async () => {
    await panel.start();
    panel.model.summon(QUICK);
    expect(panel.model.stop()).toBe(false);
    panel.service.queue("/api/generate", { body: "Done." });
    await ask("quick");
    expect(panel.model.stop()).toBe(false);
    expect(panel.state().exchange).toMatchObject({ answer: "Done." });
    expect(panel.state().exchange?.stopped).toBeUndefined();
  });
});
