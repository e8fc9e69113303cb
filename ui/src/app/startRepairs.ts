// The features' repairs of old rows that every start of a main counter runs
// once the database is open and migrated. The shell runs them without
// knowing their tables; the app layer, which knows the features, adds them.
// The repair is imported from its module, not billing's index, so that the
// first page load carries it alone and not the billing screens' shared parts.
import { backfillHistoricalInvoices } from '../billing/repair/invoiceRepairData';
import type { DatabaseService } from '../shell/dbService';

export function addStartRepairs(db: DatabaseService): void {
  db.addStartRepair(backfillHistoricalInvoices);
}
