import { defineConfig } from "vitest/config";
import { serviceWorkerPlugin, webManifestPlugin } from "./tools/pagePlugins";

// The build lands in dist/, which the desktop program compiles into its asset
// table and serves from quavel://localhost/.
export default defineConfig({
  base: "/",
  plugins: [webManifestPlugin(), serviceWorkerPlugin()],
  esbuild: {
    jsx: "automatic",
    jsxImportSource: "preact",
  },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    // The desktop web view supports module preloading natively.
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
  server: {
    port: 3500,
    strictPort: true,
  },
  preview: {
    port: 4173,
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "tools/**/*.test.ts"],
    restoreMocks: true,
  },
});
