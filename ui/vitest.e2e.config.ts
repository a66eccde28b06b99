import { defineConfig } from "vitest/config";

// Browser tests of the built page (dist/) in Chromium with a scripted bridge.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
