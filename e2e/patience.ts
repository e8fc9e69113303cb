// How much longer than on an idle machine the end-to-end waits may take.
// `make test` measures the machine's load once and passes the factor in
// TARVENIX_TEST_SCALE; a file run by hand measures it here. Every budget the
// tests set for an event goes through `patient`, so a busy machine stretches
// the waits instead of failing them; an idle one keeps the usual figures.
import { availableParallelism, loadavg } from 'node:os';

function measured(): number {
  const given = Number(process.env.TARVENIX_TEST_SCALE);
  if (Number.isFinite(given) && given >= 1) return given;
  return Math.max(1, Math.round((1 + loadavg()[0] / availableParallelism()) * 10) / 10);
}

export const PATIENCE = measured();

/** `ms` stretched by the machine's load factor. */
export function patient(ms: number): number {
  return Math.ceil(ms * PATIENCE);
}
