import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { app } from "../../bridge/app";
import { analyticsConfig, PROJECT_ID } from "../../test/analyticsConfig";
import { installFakeNative, type FakeNative } from "../../test/fakeNative";
import { startRecordingServer, type RecordingServer } from "../../test/recordingServer";
import { AnalyticsClient } from "./client";
import { environmentRecord } from "./environment";

let server: RecordingServer;
let native: FakeNative;

beforeAll(async () => {
  server = await startRecordingServer();
});
afterAll(() => server.close());

beforeEach(() => {
  server.requests.length = 0;
  server.reply.status = 200;
  native = installFakeNative({
    "app.config": () => analyticsConfig(server),
    "app.version": () => "0.1.4",
    "os.info": () => ({ platform: "linux", arch: "x86_64", locale: null, version: "12" }),
  });
  window.history.replaceState(null, "", "/");
});
afterEach(() => {
  native.uninstall();
  delete (navigator as { webdriver?: boolean }).webdriver;
});

const client = () => new AnalyticsClient(() => app.config());

async function arrived(count: number) {
  await vi.waitFor(() => expect(server.requests).toHaveLength(count));
  return server.requests.map((request) => ({
    method: request.method,
    path: request.path,
    contentType: request.headers["content-type"],
    body: request.body.toString("utf8"),
  }));
}

const POST = { method: "POST", contentType: "application/json" };

describe("wire format", () => {
  it("sends a page view with the environment record, perf and unique", async () => {
    client().pageView("/main", { ...(await environmentRecord()) });
    expect(await arrived(1)).toEqual([
      {
        ...POST,
        path: "/log/",
        body:
          '{"lc":"en-US","tz":"Europe/Berlin","pg":"/main","meta":{"platform":"linux",' +
          '"arch":"x86_64","locale":null,"os_version":"12","app_version":"0.1.4"},' +
          `"pid":"${PROJECT_ID}","perf":{},"unique":false}`,
      },
    ]);
  });

  it("sends custom events with pg null, leaving out absent metadata", async () => {
    await client().event("POPUP_OPENED", { app_name: "code" });
    await client().event("LOGGED_IN");
    expect(await arrived(2)).toEqual([
      {
        ...POST,
        path: "/log/custom",
        body:
          `{"ev":"POPUP_OPENED","meta":{"app_name":"code"},"pid":"${PROJECT_ID}","pg":null,` +
          '"lc":"en-US","tz":"Europe/Berlin"}',
      },
      {
        ...POST,
        path: "/log/custom",
        body: `{"ev":"LOGGED_IN","pid":"${PROJECT_ID}","pg":null,"lc":"en-US","tz":"Europe/Berlin"}`,
      },
    ]);
  });

  it("sends error reports with the page's own path", async () => {
    window.history.replaceState(null, "", "/index.html");
    client().error("Update check failed", "feed answered 503 «down»");
    expect(await arrived(1)).toEqual([
      {
        ...POST,
        path: "/log/error",
        body:
          '{"pg":"/index.html","lc":"en-US","tz":"Europe/Berlin","name":"Update check failed",' +
          `"message":"feed answered 503 «down»","pid":"${PROJECT_ID}"}`,
      },
    ]);
  });

  it("takes referrer and campaign values from the page, in their places", async () => {
    vi.spyOn(document, "referrer", "get").mockReturnValue("https://example.org/from");
    window.history.replaceState(
      null,
      "",
      "/?utm_source=news&ref=friend&utm_medium=mail&utm_campaign=spring&utm_term=t&utm_content=c",
    );
    await client().event("LOGGED_IN");
    client().pageView("/welcome", {});
    const tail =
      '"ref":"https://example.org/from","so":"friend","me":"mail","ca":"spring","te":"t","co":"c"';
    const sent = await arrived(2);
    expect(sent[0]!.body).toBe(
      `{"ev":"LOGGED_IN","pid":"${PROJECT_ID}","pg":null,"lc":"en-US","tz":"Europe/Berlin",${tail}}`,
    );
    expect(sent[1]!.body).toBe(
      `{"lc":"en-US","tz":"Europe/Berlin",${tail},"pg":"/welcome","meta":{},"pid":"${PROJECT_ID}",` +
        '"perf":{},"unique":false}',
    );
  });

  it("leaves tz out when the time zone cannot be obtained", async () => {
    vi.spyOn(Intl, "DateTimeFormat").mockImplementation(() => {
      throw new RangeError("no time zone data");
    });
    client().error("Relaunch failed", "x");
    const [sent] = await arrived(1);
    expect(sent!.body).toBe(`{"pg":"/","lc":"en-US","name":"Relaunch failed","message":"x","pid":"${PROJECT_ID}"}`);
  });

  it("joins a base URL given with a trailing slash without doubling it", async () => {
    native.handlers["app.config"] = () => ({ ...analyticsConfig(server), analyticsUrl: `${server.origin}/log/` });
    await client().event("LOGGED_IN");
    expect((await arrived(1))[0]!.path).toBe("/log/custom");
  });
});

describe("automation", () => {
  it.each([
    ["the build's automation flag", () => (native.handlers["app.config"] = () => analyticsConfig(server, { automation: true }))],
    ["navigator.webdriver", () => Object.defineProperty(navigator, "webdriver", { value: true, configurable: true })],
  ])("skips custom events under %s but still sends page views and errors", async (_, automate) => {
    automate();
    const analytics = client();
    await analytics.event("LOGGED_IN");
    analytics.pageView("/main", {});
    analytics.error("Relaunch failed", "x");
    const paths = (await arrived(2)).map((request) => request.path).sort();
    expect(paths).toEqual(["/log/", "/log/error"]);
  });
});

describe("failures are swallowed", () => {
  it("resolves when the service is unreachable or answers an error", async () => {
    server.reply.status = 500;
    await expect(client().event("LOGGED_IN")).resolves.toBeUndefined();
    await arrived(1);

    native.handlers["app.config"] = () => analyticsConfig(server, { analyticsUrl: "http://127.0.0.1:9/log" });
    const unreachable = client();
    await expect(unreachable.event("LOGGED_IN")).resolves.toBeUndefined();
    unreachable.pageView("/main", {});
    unreachable.error("Relaunch failed", "x");
    await vi.waitFor(() => expect(native.callsOf("http.fetch")).toHaveLength(4));
  });

  it("asks for the configuration again after a failed read", async () => {
    let reads = 0;
    native.handlers["app.config"] = () => {
      reads += 1;
      if (reads === 1) throw new Error("config unavailable");
      return analyticsConfig(server);
    };
    const analytics = client();
    await expect(analytics.event("LOGGED_IN")).resolves.toBeUndefined();
    await analytics.event("WELCOME_FLOW_COMPLETED");
    const [sent] = await arrived(1);
    expect(JSON.parse(sent!.body).ev).toBe("WELCOME_FLOW_COMPLETED");
  });
});
