import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles/fonts';
import '../styles/index.css';
import { AppRoot } from './AppRoot';
import { backfillHistoricalInvoices } from '../billing/repair/invoiceRepairData';
import { dbService } from '../shell/dbService';

// The features' repairs of old rows, run by every start of a main counter.
// Imported from its module, not billing's index, so that the first page load
// carries the repair alone and not the billing screens' shared parts.
dbService.addStartRepair(backfillHistoricalInvoices);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
