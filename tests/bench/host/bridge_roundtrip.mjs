// Bridge round trip in the real window: the page calls a small command many
// times in a row; reports the mean and percentiles per call.
// Run: QUAVEL_BIN=build/bin/quavel dbus-run-session -- xvfb-run -a node tests/bench/host/bridge_roundtrip.mjs
import { startApp, waitFor } from '../../e2e/lib/harness.mjs';

const app = await startApp({ env: { QUAVEL_API_ORIGIN: 'http://127.0.0.1:9' } });
try {
  const { driver } = app;
  await waitFor(async () => (await driver.getTitle()) === 'Quavel', { what: 'the window' });
  await driver.manage().setTimeouts({ script: 120000 });
  const result = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    (async () => {
      for (let i = 0; i < 200; i++) await window.quavel.call('host.info'); // warm up
      const rounds = 50, perRound = 40, samples = [];
      for (let r = 0; r < rounds; r++) {
        const t0 = performance.now();
        for (let i = 0; i < perRound; i++) await window.quavel.call('host.info');
        samples.push((performance.now() - t0) / perRound);
      }
      samples.sort((a, b) => a - b);
      const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
      done({ mean, p50: samples[Math.floor(samples.length * 0.5)], p95: samples[Math.floor(samples.length * 0.95)], calls: rounds * perRound });
    })().catch((e) => done({ error: String(e) }));`);
  if (result.error) throw new Error(result.error);
  const f = (x) => x.toFixed(3);
  console.log(`bridge round trip (host.info), ${result.calls} calls: mean ${f(result.mean)} ms, median of 40-call batches ${f(result.p50)} ms, p95 ${f(result.p95)} ms`);
} finally {
  await app.stop();
}
