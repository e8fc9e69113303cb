// The activity log: one row per business event, written by the event's own
// transaction so that the log never names a change that was rolled back.
import type { TransactionStep } from './dbService';

const ACTIVITY_INSERT = 'INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)';

/** The transaction step that records one event: what happened, its details, and when (ISO text). */
export function activityStep(action: string, details: string, at: string): TransactionStep {
  return { query: ACTIVITY_INSERT, values: [action, details, at] };
}
