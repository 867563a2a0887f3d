// Starts the real program (through WebKitWebDriver) and, when a flow needs
// it, the local account server, each with its own folders so flows never
// share state. Every flow keeps screenshots in the artifacts folder.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Builder } from 'selenium-webdriver';

const quavelBin = required('QUAVEL_BIN');
export const artifactsDir = process.env.QUAVEL_E2E_ARTIFACTS || path.join(tmpdir(), 'quavel-e2e-artifacts');
mkdirSync(artifactsDir, { recursive: true });

function required(name) {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set (run the end-to-end tests through ctest or run-e2e.sh)`);
  return v;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

export function makeHome(label) {
  const home = mkdtempSync(path.join(tmpdir(), `quavel-e2e-${label}-`));
  for (const d of ['data', 'state', 'cache', 'config', 'Documents']) mkdirSync(path.join(home, d), { recursive: true });
  return home;
}

function waitForLine(child, pattern, what, timeoutMs = 15000) {
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`${what} did not start in time:\n${seen}`)), timeoutMs);
    const onData = (chunk) => {
      seen += chunk.toString();
      const m = seen.match(pattern);
      if (m) {
        clearTimeout(timer);
        resolve(m);
      }
    };
    child.stdout?.on('data', onData);
    child.stderr?.on('data', onData);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${what} exited with ${code}:\n${seen}`));
    });
  });
}

// The local account server on a free loopback port, or on `port` (a server
// started again on the same port and folder is the same server to the
// program: it went offline and came back). `args` are further options, e.g.
// the administrator's.
export async function startServer(dataDir, { port = 0, args = [] } = {}) {
  const bin = required('QUAVEL_SERVER_BIN');
  const dir = dataDir || mkdtempSync(path.join(tmpdir(), 'quavel-e2e-server-'));
  const child = spawn(bin, ['--port', String(port), '--data-dir', dir, '--dev', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  const [, origin] = await waitForLine(child, /listening on (http:\/\/127\.0\.0\.1:\d+)/, 'quavel-server');
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return {
    origin,
    dataDir: dir,
    // Resolves once the server has exited, so its port is free again.
    async stop() {
      child.kill('SIGTERM');
      child.kill('SIGCONT'); // a paused server must wake up to exit
      await exited;
    },
    // A server that stops answering without closing its connections.
    pause() {
      child.kill('SIGSTOP');
    },
    resume() {
      child.kill('SIGCONT');
    },
  };
}

// The file that answers the program's open and save dialogs in a home: one
// answer a line, an absolute path (chosen) or the word "cancel", optionally
// after "open " or "save " (then any other kind of dialog fails). Each dialog
// uses up the first line, so what is left tells which dialogs were asked.
export const dialogAnswersFile = (home) => path.join(home, 'dialog-answers.txt');

// The lines of the answers file no dialog has used yet.
export function unusedDialogAnswers(home) {
  const file = dialogAnswersFile(home);
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8').split('\n').map((l) => l.trim()).filter(Boolean);
}

// The program's diagnostic log in a home.
export function appLog(home) {
  const file = path.join(home, 'state', 'quavel', 'quavel.log');
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
}

// Keeps the program's log of a home in the artifacts folder as NAME.log.
export function keepLog(home, name) {
  const file = path.join(artifactsDir, `${name}.log`);
  writeFileSync(file, appLog(home));
  return file;
}

// The environment the program runs in: its XDG folders under `home`.
function programEnv(home, env = {}) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_STATE_HOME: path.join(home, 'state'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DOCUMENTS_DIR: path.join(home, 'Documents'),
    MESA_SHADER_CACHE_DISABLE: 'true',
    ...env,
  };
}

// Runs quavel on `home` without WebDriver, as a user starts it, with one of
// its measuring options (e.g. "--measure-dashboard"); answers the number it
// prints before it quits.
export function measureProgram(home, option, { env = {}, timeoutMs = 60000 } = {}) {
  const printed = execFileSync(quavelBin, [option], { env: programEnv(home, env), timeout: timeoutMs, stdio: ['ignore', 'pipe', 'ignore'] });
  const found = printed.toString().match(/^\S+-ms (\d+)$/m);
  if (!found) throw new Error(`quavel ${option} printed no figure: ${printed}`);
  return Number(found[1]);
}

// Starts quavel under WebKitWebDriver. `home` holds its XDG folders.
// `dialogAnswers` (lines) replaces the home's answers file; without it the
// file is left as the last run left it, so a restart can show that no dialog
// was asked. Dialogs are always answered from the file: a native dialog would
// wait for a click WebDriver cannot give.
// `restart()` stops this run and starts the program again on the same home.
export async function startApp(options = {}) {
  const { env = {}, args = [], recordUrls, dialogAnswers } = options;
  const home = options.home || makeHome('app');
  const port = await freePort();
  const appEnv = programEnv(home, env);
  if (dialogAnswers) writeFileSync(dialogAnswersFile(home), dialogAnswers.map((l) => `${l}\n`).join(''));
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env: appEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  driverProcess.stdout.resume();
  driverProcess.stderr.resume();
  await waitForPort(port);
  const appArgs = ['--automation', `--file-dialog-answers=${dialogAnswersFile(home)}`, ...args];
  if (recordUrls) appArgs.push(`--record-urls=${recordUrls}`);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'Quavel',
      'webkitgtk:browserOptions': { binary: quavelBin, args: appArgs },
    })
    .build();
  const app = {
    driver,
    home,
    async stop() {
      // Asked to stop as a session's end asks it, the program saves and
      // closes on its own. (The driver's own quit kills it right after
      // closing its view, which would cut the last save short.)
      for (const pid of programPids(appArgs[1])) {
        try {
          process.kill(pid, 'SIGTERM');
        } catch {
          /* already gone */
        }
      }
      const closedByItself = await waitForProgramExit(appArgs[1]);
      try {
        await driver.quit();
      } catch {
        /* the window is gone already */
      }
      const exited = new Promise((resolve) => driverProcess.once('exit', resolve));
      driverProcess.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
      return closedByItself || waitForProgramExit(appArgs[1]);
    },
    async restart() {
      if (!(await app.stop())) throw new Error('the program did not exit after its window closed');
      return startApp({ ...options, home, dialogAnswers: undefined });
    },
  };
  return app;
}

// Waits until no process runs with `marker` among its arguments (each run's
// answers file is unique to its home), so a restart never overlaps the last
// run's final save. False when it is still running after the time.
// The processes whose command line holds `marker` (the run's own answers file).
// The program's processes, by the dialog-answers argument only it carries.
export function programPids(marker) {
  return readdirSync('/proc')
    .filter((pid) => /^\d+$/.test(pid))
    .filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').includes(marker);
      } catch {
        return false;
      }
    })
    .map(Number);
}

async function waitForProgramExit(marker, timeoutMs = 20000) {
  const running = () => programPids(marker).length > 0;
  const end = Date.now() + timeoutMs;
  while (running()) {
    if (Date.now() > end) return false;
    await new Promise((r) => setTimeout(r, 100));
  }
  return true;
}

async function waitForPort(port, timeoutMs = 10000) {
  const { connect } = await import('node:net');
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const ok = await new Promise((resolve) => {
      const s = connect(port, '127.0.0.1', () => {
        s.end();
        resolve(true);
      });
      s.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

// Waits for two frames before the shot: a snapshot taken right after a
// change (a dialog closing, a new route) can show the frame before it.
export async function screenshot(driver, name) {
  await driver
    .executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const timer = setTimeout(done, 500);
       requestAnimationFrame(() => requestAnimationFrame(() => { clearTimeout(timer); done(); }));`,
    )
    .catch(() => undefined);
  const png = await driver.takeScreenshot();
  const file = path.join(artifactsDir, `${name}.png`);
  writeFileSync(file, png, 'base64');
  return file;
}

export async function waitFor(fn, { timeoutMs = 10000, what = 'condition', intervalMs = 100 } = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
  throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ''}`);
}

export function cleanup(dir) {
  // The program's helper processes may still be writing their caches; a
  // folder left behind in the temporary directory is no failure of the flow.
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (e) {
    console.warn(`could not remove ${dir}: ${e.message}`);
  }
}
