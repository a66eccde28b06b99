"""The pages' HTTP facility in the real program: a streamed response's head
reaches the page as soon as the service has sent it, before a body that comes
later."""

import unittest

import orvik_harness as h
from test_panel import SERVICE, Service, completed_app

BODY_DELAY_MS = 2000


class ResponseHead(unittest.TestCase):
    def test_the_head_resolves_the_fetch_long_before_the_body(self):
        with Service() as service, completed_app() as app:
            app.switch(app.windows_by_label()["main"])
            service.script(responses={"/api/generate": [
                {"status": 200, "headers": {"X-Trace": "t1"}, "chunks": [{"delay_ms": BODY_DELAY_MS}, "late body"]},
            ]})
            head = app.execute_async(
                "const done = arguments[arguments.length - 1];"
                "window.__bodies = [];"
                "window.orvik.listen('http.body', p => window.__bodies.push([performance.now(), p]));"
                "const t0 = performance.now();"
                "window.orvik.invoke('http.fetch', {url: arguments[0], method: 'POST',"
                "    headers: {'Content-Type': 'application/json'}, body: '{}'})"
                "  .then(r => done({ms: performance.now() - t0, at: performance.now(), head: r}),"
                "        e => done({error: String(e)}));",
                SERVICE + "/api/generate")
            self.assertNotIn("error", head)
            self.assertLess(head["ms"], 200, head)
            self.assertEqual(head["head"]["status"], 200)
            self.assertEqual(head["head"]["headers"].get("x-trace"), "t1")
            # The page's own transfers (account, analytics) send events of their ids too.
            ours = lambda: [(at, p) for at, p in app.execute("return window.__bodies;") if p["id"] == head["head"]["id"]]
            bodies = h.wait_for(lambda: (lambda b: b if b and b[-1][1].get("done") else None)(ours()),
                                timeout=10, what="the end of the body")
            chunks = [(at, p) for at, p in bodies if "chunk" in p]
            self.assertTrue(chunks)
            self.assertGreater(chunks[0][0] - head["at"], BODY_DELAY_MS - 300)


if __name__ == "__main__":
    unittest.main()
