// Store views on the reference ledger (100,000 transactions) in the real
// window, through the page's own bridge:
//  (a) store.open of a first, second and third view, store.load and
//      store.refresh of an open view;
//  (b) the longest stall of the window's main loop, seen from the page as the
//      longest gap between answers of a tight loop of cheap host.info calls:
//      idle, while store.load runs, and while the sidebar goes back and forth
//      between Wallets and Categories (each screen opens its own view);
//  (c) resident memory of the quavel process itself with no view and with
//      three views open (WebKit's helper processes reported beside it).
// Not a test: run by hand, before and after a change to the store, and compare.
//
// The ledger gets in the way a user's does: a new account on a local
// quavel-server, then the setup screen's "Open Database File" command
// (setup.openFile) answered with a copy of the plain reference file. The core
// claims it for the account and seals it on its next save.
//
// Run from the repository root:
//   ninja -C build-a quavel quavel-server quavel_make_reference_ledger
//   QUAVEL_BIN=build-a/bin/quavel QUAVEL_SERVER_BIN=build-a/bin/quavel-server \
//     dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node tests/bench/host/store_views_bench.mjs
// QUAVEL_REFERENCE_LEDGER_TOOL names the ledger maker when it is not in the
// build folder next to QUAVEL_BIN; BENCH_ROUND_TRIPS the navigations (10).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { cleanup, dialogAnswersFile, makeHome, startApp, startServer, waitFor } from '../../e2e/lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../../e2e/lib/account.mjs';
import { bridgeCall } from '../../e2e/lib/ledger.mjs';
import { isShown, pageOf } from '../../e2e/lib/page.mjs';

const quavelBin = path.resolve(process.env.QUAVEL_BIN ?? '');
const makerBin =
  process.env.QUAVEL_REFERENCE_LEDGER_TOOL ||
  path.resolve(path.dirname(quavelBin), '..', 'tests', 'bench', 'ledger', 'quavel_make_reference_ledger');
const roundTrips = Number(process.env.BENCH_ROUND_TRIPS || 10);

// ---- the program's own process ------------------------------------------

// The quavel process of this run: the one started with this home's answers
// file (WebKit's helpers never carry it).
function programPid(home) {
  const marker = `--file-dialog-answers=${dialogAnswersFile(home)}`;
  const found = readdirSync('/proc')
    .filter((pid) => /^\d+$/.test(pid))
    .filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').includes(marker);
      } catch {
        return false;
      }
    });
  if (found.length !== 1) throw new Error(`expected one quavel process, found ${found.length}`);
  return Number(found[0]);
}

const kib = (pid, field) => {
  try {
    const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
};

function childPids(pid) {
  const out = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      out.push(...readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number));
    } catch {
      /* the thread ended */
    }
  }
  return out;
}

function memory(pid) {
  const helpers = childPids(pid).map((c) => ({ pid: c, exe: path.basename(safeReadlink(`/proc/${c}/exe`)), rss: kib(c, 'VmRSS') }));
  return { program: kib(pid, 'VmRSS'), helpers };
}

function safeReadlink(p) {
  try {
    return readlinkSync(p);
  } catch {
    return '?';
  }
}

// ---- the page side --------------------------------------------------------

// Runs `body` (the text of an async function body) in the page with a
// heartbeat going: a loop of host.info calls, each sent when the last one
// answered, and a page timer loop, so a long gap can be told apart as the
// main loop's (bridge gap only) or the page's own (both gaps). `body`'s
// value comes back as `value`.
async function inPage(driver, body, ...args) {
  const answer = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = [...arguments].slice(0, -1);
     const call = (name, a) => window.quavel.call(name, a);
     const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
     function heartbeat() {
       const hb = { running: true, bridgeMax: 0, bridgeBeats: 0, pageMax: 0, from: Date.now() };
       (async () => {
         let last = performance.now();
         while (hb.running) {
           await window.quavel.call('host.info');
           const now = performance.now();
           hb.bridgeMax = Math.max(hb.bridgeMax, now - last);
           hb.bridgeBeats++;
           last = now;
         }
       })();
       let lastTick = performance.now();
       const channel = new MessageChannel();
       channel.port1.onmessage = () => {
         const now = performance.now();
         hb.pageMax = Math.max(hb.pageMax, now - lastTick);
         lastTick = now;
         if (hb.running) setTimeout(() => channel.port2.postMessage(0), 1);
       };
       channel.port2.postMessage(0);
       return {
         async stop() {
           hb.running = false;
           await window.quavel.call('host.info');
           return { bridgeMax: hb.bridgeMax, bridgeBeats: hb.bridgeBeats, pageMax: hb.pageMax, from: hb.from, to: Date.now() };
         },
       };
     }
     (async () => {${body}})().then(
       (value) => done({ ok: true, value }),
       (e) => done({ ok: false, error: String(e && (e.stack || e.message || e)) }));`,
    ...args,
  );
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

// ---- figures --------------------------------------------------------------

// The page's clock moves in whole milliseconds.
const ms = (x) => `${Math.round(x)} ms`;
const mb = (k) => `${(k / 1024).toFixed(1)} MB`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rows = [];

// The program's own heartbeat (--measure-main-loop): one line per quarter
// second, "<wall-clock ms> <longest gap ms>". The longest gap of the lines
// that cover a stretch of the run is the main loop's longest stall in it.
const loopFile = path.join(os.tmpdir(), `quavel-main-loop-${process.pid}.txt`);
function mainLoopGap({ from, to }) {
  const lines = readFileSync(loopFile, 'utf8').trim().split('\n').map((l) => l.split(' ').map(Number));
  const inside = lines.filter(([at]) => at >= from && at <= to + 250);
  return inside.length ? Math.max(...inside.map(([, gap]) => gap)) : NaN;
}
const row = (what, value, note = '') => rows.push([what, value, note]);

function printTable() {
  const w0 = Math.max(...rows.map((r) => r[0].length));
  const w1 = Math.max(...rows.map((r) => r[1].length));
  console.log('');
  console.log(`store views on the reference ledger (${roundTrips} Wallets ⇄ Categories round trips)`);
  for (const [a, b, c] of rows) console.log(`  ${a.padEnd(w0)}  ${b.padStart(w1)}  ${c}`);
}

// ---- the run --------------------------------------------------------------

const server = await startServer();
const home = makeHome('store-views-bench');
const ledgerFile = path.join(home, 'Documents', 'reference.sqlite');
execFileSync(makerBin, [ledgerFile], { stdio: 'ignore' });
let app;
try {
  // The only dialog of the run: the setup screen's file chooser.
  app = await startApp({
    home,
    env: serverEnv(server),
    dialogAnswers: [`open ${ledgerFile}`],
    args: [`--measure-main-loop=${loopFile}`],
  });
  const { driver } = app;
  const page = pageOf(driver);
  await driver.manage().setTimeouts({ script: 600000 });
  await driver.manage().window().setRect({ width: 1280, height: 840 });

  await registerUser(app, server, newUser('bench', 'Bench Mark'), 'store-views-bench');
  const t0 = Date.now();
  const outcome = await bridgeCall(driver, 'setup.openFile');
  if (outcome.kind !== 'opened') throw new Error(`the reference ledger did not open: ${JSON.stringify(outcome)}`);
  const openLedgerMs = Date.now() - t0;
  // What the setup screen does once a file opened: the app's home route.
  await driver.executeScript("location.hash = '#/'");
  await waitFor(async () => (await page.route()) === '/' && (await isShown(driver, '[data-testid="sidebar"]')), {
    what: 'the main layout on the reference ledger',
    timeoutMs: 30000,
  });
  const pid = programPid(home);
  // Let the first save after opening (it seals the plain file) and any
  // start-up work finish before anything is measured.
  await new Promise((r) => setTimeout(r, 3000));

  // (c) memory with no view open.
  const noViews = memory(pid);

  // (a) opens, loads and refreshes, with the heartbeat watching.
  const opens = await inPage(
    driver,
    `const idle = heartbeat();
     await sleep(1000);
     const idleGap = await idle.stop();
     const ids = [], openMs = [];
     const hb = heartbeat();
     for (let i = 0; i < 3; i++) {
       const t = performance.now();
       const { viewId } = await call('store.open');
       openMs.push(performance.now() - t);
       ids.push(viewId);
     }
     const openGap = await hb.stop();
     return { ids, openMs, idleGap, openGap };`,
  );
  const threeViews = memory(pid);

  const loads = await inPage(
    driver,
    `const [ids] = args;
     const timeOf = async (name) => {
       const t = performance.now();
       await call(name, { viewId: ids[0] });
       return performance.now() - t;
     };
     const loadMs = [], refreshMs = [];
     const hbLoad = heartbeat();
     for (let i = 0; i < 5; i++) loadMs.push(await timeOf('store.load'));
     const loadGap = await hbLoad.stop();
     const hbRefresh = heartbeat();
     for (let i = 0; i < 5; i++) refreshMs.push(await timeOf('store.refresh'));
     const refreshGap = await hbRefresh.stop();
     for (const viewId of ids) await call('store.close', { viewId });
     return { loadMs, refreshMs, loadGap, refreshGap };`,
    opens.ids,
  );
  await new Promise((r) => setTimeout(r, 1000));
  const closed = memory(pid);

  // (b) back and forth through the sidebar; each screen opens a view on
  // mount and closes it when left. A screen counts as shown once its cards
  // are drawn.
  const nav = await inPage(
    driver,
    `const [trips] = args;
     const link = (name) => [...document.querySelectorAll('[data-testid="sidebar"] nav a')].find((a) => a.textContent.trim() === name);
     const drawn = { Wallets: '.wallet-card', Categories: '[data-testid="category-card"]' };
     const gone = { Wallets: '[data-testid="category-card"]', Categories: '.wallet-card' };
     const shown = (name) => document.querySelector(drawn[name]) && !document.querySelector(gone[name]);
     const go = async (name) => {
       const t = performance.now();
       link(name).click();
       const end = t + 30000;
       while (!shown(name)) {
         if (performance.now() > end) throw new Error(name + ' was not drawn in 30 s');
         await new Promise((r) => setTimeout(r, 1));
       }
       return performance.now() - t;
     };
     const times = { Wallets: [], Categories: [] };
     const hb = heartbeat();
     for (let i = 0; i < trips; i++) {
       times.Wallets.push(await go('Wallets'));
       times.Categories.push(await go('Categories'));
     }
     const gap = await hb.stop();
     return { times, gap };`,
    roundTrips,
  );

  // Both screens on the reference ledger, wide and narrow, to look at.
  const shots = process.env.BENCH_SCREENSHOTS || path.join(os.tmpdir(), 'quavel-store-views-bench');
  mkdirSync(shots, { recursive: true });
  for (const [size, width, height] of [['wide', 1280, 840], ['narrow', 420, 800]]) {
    await driver.manage().window().setRect({ width, height });
    for (const [route, drawn] of [['wallets', '.wallet-card'], ['categories', '[data-testid="category-card"]']]) {
      await driver.executeScript(`location.hash = '#/${route}'`);
      await waitFor(async () => isShown(driver, drawn), { what: `${route} on the reference ledger`, timeoutMs: 30000 });
      await new Promise((r) => setTimeout(r, 500));
      writeFileSync(path.join(shots, `${route}-${size}.png`), await driver.takeScreenshot(), 'base64');
    }
  }

  // ---- report ----
  const opensMs = opens.openMs;
  row('open the plain reference ledger (setup.openFile)', ms(openLedgerMs), 'wall clock from the bench, incl. WebDriver');
  row('store.open, first view', ms(opensMs[0]), 'as the page sees it');
  row('store.open, second view', ms(opensMs[1]));
  row('store.open, third view', ms(opensMs[2]));
  row('store.load (one view, 5 times)', ms(median(loads.loadMs)), `median; first ${ms(loads.loadMs[0])}, max ${ms(Math.max(...loads.loadMs))}`);
  row('store.refresh (one view, 5 times)', ms(median(loads.refreshMs)), `median; max ${ms(Math.max(...loads.refreshMs))}`);
  row('longest host.info gap, idle 1 s', ms(opens.idleGap.bridgeMax), `${opens.idleGap.bridgeBeats} answers; page timer gap ${ms(opens.idleGap.pageMax)}`);
  row('longest host.info gap, during the 3 opens', ms(opens.openGap.bridgeMax), `page timer gap ${ms(opens.openGap.pageMax)}`);
  row('longest host.info gap, during store.load', ms(loads.loadGap.bridgeMax), `page timer gap ${ms(loads.loadGap.pageMax)}`);
  row('longest host.info gap, during store.refresh', ms(loads.refreshGap.bridgeMax), `page timer gap ${ms(loads.refreshGap.pageMax)}`);
  row('longest host.info gap, navigating', ms(nav.gap.bridgeMax), `${nav.gap.bridgeBeats} answers; page timer gap ${ms(nav.gap.pageMax)}`);
  for (const name of ['Wallets', 'Categories'])
    row(`${name} drawn after a sidebar click`, ms(median(nav.times[name])), `median; max ${ms(Math.max(...nav.times[name]))}`);
  const helpers = (m) => m.helpers.map((h) => `${h.exe} ${mb(h.rss)}`).join(', ');
  row('VmRSS quavel, no view open', mb(noViews.program), `helpers: ${helpers(noViews)}`);
  row('VmRSS quavel, three views open', mb(threeViews.program), `helpers: ${helpers(threeViews)}`);
  row('VmRSS quavel, the three closed again', mb(closed.program));
  row('VmHWM quavel (peak) at the end', mb(kib(pid, 'VmHWM')));
  row('main loop longest stall, idle 1 s', ms(mainLoopGap(opens.idleGap)), 'the program\'s heartbeat, ticking every 4 ms');
  row('main loop longest stall, during the 3 opens', ms(mainLoopGap(opens.openGap)));
  row('main loop longest stall, during store.load', ms(mainLoopGap(loads.loadGap)));
  row('main loop longest stall, during store.refresh', ms(mainLoopGap(loads.refreshGap)));
  row('main loop longest stall, navigating', ms(mainLoopGap(nav.gap)));
  printTable();
} finally {
  await app?.stop();
  await server.stop();
  cleanup(home);
}
