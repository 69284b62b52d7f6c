// The headless host as the reference: runs the program with a script and
// reads back its shots, in the page's form.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { readIndexedPng } from './png.mjs';

export class HeadlessProgram {
  // program: the velnox executable; data: a folder holding VELNOX.BMP.
  constructor(program, data) {
    this.program = path.resolve(program);
    this.data = path.resolve(data);
  }

  // Runs `--headless --script` over the script text with the extra options;
  // `files` names outputs to read back ({shots: true, record: true,
  // trace: true}). Returns {status, shots, record, trace}.
  run(scriptText, { shots = true, record = false, trace = false, args = [] } = {}) {
    const work = mkdtempSync(path.join(tmpdir(), 'velnox-headless-'));
    try {
      const script = path.join(work, 'script.txt');
      writeFileSync(script, scriptText);
      const all = ['--headless', '--script', script, ...args];
      if (shots) all.push('--shots', path.join(work, 'shots'));
      if (record) all.push('--record', path.join(work, 'record.txt'));
      if (trace) all.push('--trace', path.join(work, 'trace.tsv'));
      let status = 0;
      try {
        execFileSync(this.program, all, {
          cwd: work, stdio: ['ignore', 'ignore', 'pipe'],
          env: { ...process.env, VELNOX_DATA_DIR: this.data },
        });
      } catch (e) {
        if (typeof e.status !== 'number') throw e;
        status = e.status;
      }
      const result = { status };
      if (shots) {
        const dir = path.join(work, 'shots');
        result.shots = readdirSync(dir).filter((f) => /^\d+\.png$/.test(f)).sort()
          .map((f) => readIndexedPng(readFileSync(path.join(dir, f))));
      }
      if (record) result.record = readFileSync(path.join(work, 'record.txt'), 'utf8');
      if (trace) result.trace = readFileSync(path.join(work, 'trace.tsv'), 'utf8').split('\n').filter(Boolean);
      return result;
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  }
}

// The README's one-game script: the printf lines of the shell block that
// follows "A run through every screen to the game", run by bash into a file.
export function readmeOneGameScript(readmePath) {
  const text = readFileSync(readmePath, 'utf8');
  const at = text.indexOf('A run through every screen to the game');
  if (at < 0) throw new Error('the README has no one-game script');
  const block = text.slice(at).match(/```sh\n([\s\S]*?)```/);
  if (!block) throw new Error('the README\'s one-game script has no shell block');
  const lines = block[1].split('\n').filter((l) => l.startsWith('printf '));
  if (lines.length === 0) throw new Error('the README\'s one-game script has no printf line');
  const work = mkdtempSync(path.join(tmpdir(), 'velnox-readme-'));
  try {
    const commands = lines.map((l) => l.replaceAll('/tmp/run.txt', 'run.txt')).join('\n');
    execFileSync('bash', ['-ec', commands], { cwd: work });
    return readFileSync(path.join(work, 'run.txt'), 'utf8');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// A trace's lines as objects of numbers, by the header's names.
export function parseTrace(lines) {
  if (lines.length === 0) return [];
  const names = lines[0].split('\t');
  return lines.slice(1).map((line) => {
    const values = line.split('\t');
    const frame = {};
    names.forEach((n, k) => { frame[n] = Number(values[k]); });
    return frame;
  });
}
