/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The native layer embeds dist/ and serves it at the root of orvik://app/, so the
// output is fixed: index.html, one script, one style sheet and the public files.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  // One character beyond Latin-1 makes the engine keep the whole script as 16-bit text, once per
  // window: escaped, the bundle stays 8-bit.
  esbuild: { charset: "ascii" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    sourcemap: false,
    target: "safari16",
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: "assets/app.js",
        assetFileNames: "assets/app[extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    env: { TZ: "Europe/Berlin" },
    restoreMocks: true,
    // A time-out catches a hang, not slowness: several jsdom tests take 2-5 s on a loaded
    // 2-core machine, and speed is measured by the benchmarks.
    testTimeout: 30_000,
  },
});
