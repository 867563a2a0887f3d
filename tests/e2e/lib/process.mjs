// Figures about the running program read from /proc: its resident memory and
// when it started (for the closing figures, never asserted).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dialogAnswersFile, programPids } from './harness.mjs';

const programPid = (home) => programPids(`--file-dialog-answers=${dialogAnswersFile(home)}`)[0];

export function programRssKiB(home) {
  const pid = programPid(home);
  if (pid === undefined) return NaN;
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line.split(/\s+/)[1]);
}

// When the program's process started, in milliseconds since the epoch
// (to the clock tick, 10 ms).
export function programStartedAtMs(home) {
  const pid = programPid(home);
  if (pid === undefined) return NaN;
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The command name may hold blanks; the fields after it are plain.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const bootSeconds = Number(readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)/m)[1]);
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());
  return (bootSeconds + startTicks / ticksPerSecond) * 1000;
}
