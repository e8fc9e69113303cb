// Statements timed in the engine itself (build/db_aggregate_timer), on a
// connection of its own to the harness's live database file: the baselines
// the benchmarks set the screens' times beside.
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';

export interface Timed {
  /** Each run's milliseconds. */
  ms: number[];
  columns: string[];
  rows: unknown[][];
}

export interface EngineTimer {
  /** Runs `sql` `runs` times on one prepared statement: each run's time, and the rows of the last. */
  time(sql: string, values?: unknown[], runs?: number): Promise<Timed>;
  close(): void;
}

/** The timer program, beside the harness the benchmarks run (TARVENIX_HARNESS), else in build/. */
const timerProgram = () => join(process.env.TARVENIX_HARNESS ? dirname(process.env.TARVENIX_HARNESS) : 'build', 'db_aggregate_timer');

export function openEngineTimer(databaseFile: string): EngineTimer {
  const child = spawn(timerProgram(), [databaseFile], { stdio: ['pipe', 'pipe', 'inherit'] });
  const answers: ((line: string) => void)[] = [];
  createInterface({ input: child.stdout }).on('line', (line) => answers.shift()?.(line));
  return {
    time(sql, values = [], runs = 1) {
      return new Promise((resolve, reject) => {
        answers.push((line) => {
          const answer = JSON.parse(line) as Timed & { error?: string };
          if (answer.error) reject(new Error(`${answer.error}: ${sql}`));
          else resolve(answer);
        });
        child.stdin.write(`${JSON.stringify({ sql, values, runs })}\n`);
      });
    },
    close() {
      child.stdin.end();
    },
  };
}
