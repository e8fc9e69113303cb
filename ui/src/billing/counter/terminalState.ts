// The counter terminal's state, the bill it shows, and what the terminal
// needs from around it. The terminal's actions live in its slices.

import type { StoreApi } from 'zustand/vanilla';
import type { RowCursor } from '../../shell/rowCursor';
import type { SessionUser, ToastType } from '../../shell/store';
import { getCustomerStateCode, getGstStateCode } from '../../shell/gstStates';
import type { PrintOutcome } from '../../shell/thermalPrint';
import { computeBill, type BillResult, type DocumentKind } from '../rules/billing';
import { isDifferentState } from '../rules/gst';
import { EMPTY_SHOP, type ShopProfile } from '../register/invoiceRows';
import type { BillPrintJob } from '../documents/printBill';
import type { CustomerRow, QuickAddForm } from './customerPicker';
import { discountValue, type CartLine, type DiscountType, type FeedbackTone, type QuantityPrompt } from './posCart';
import { DEFAULT_SHORTCUTS, type ShortcutKeys } from './posShortcuts';
import type { PosProduct } from './productLookup';
import type { BillDraft, PaymentMode, SaveDatabase } from './saveBill';

export type ScannerSource = 'usb' | 'companion';
export type ScannerStatus = 'idle' | ScannerSource;
export type TerminalView = 'terminal' | 'split';

export interface HeldBill {
  id: number;
  items: CartLine[];
  customer: CustomerRow | null;
  invoiceType: DocumentKind;
  paymentMode: PaymentMode;
  discountTotal: number;
  addlDiscountType: DiscountType;
  manualPlaceOfSupply: string;
  timestamp: number;
}

/** A line's field that takes its text only when it is left: the quantity, and the discount (which the figures follow as it is typed). */
export type LineField = 'quantity' | 'discount';

/** The text typed into a line's field, held until the field is left or an action reads the bill. */
export interface LineEdit {
  productId: number;
  field: LineField;
  text: string;
}

export interface TerminalSettings {
  scannerBeep: boolean;
  autoPrintOnSave: boolean;
  confirmBeforePrint: boolean;
  enforceStock: boolean;
}

export interface TerminalState {
  products: PosProduct[];
  shop: ShopProfile;
  settings: TerminalSettings;
  shortcuts: ShortcutKeys;
  customers: CustomerRow[];
  customer: CustomerRow | null;
  cart: CartLine[];
  /** The line field being typed into, if any. */
  lineEdit: LineEdit | null;
  prompt: QuantityPrompt | null;
  searchText: string;
  kind: DocumentKind;
  paymentMode: PaymentMode;
  /** The bill-discount field's text; its value is `discountValue` of it. */
  discountText: string;
  discountType: DiscountType;
  /** A state code chosen by hand, "" for automatic. */
  manualPos: string;
  saved: boolean;
  /** The coming document number, or the stored one once saved. */
  number: string;
  saving: boolean;
  view: TerminalView;
  category: string;
  page: number;
  /** 24, 48, 96, or 0 for all. */
  pageSize: number;
  scanner: ScannerStatus;
  held: HeldBill[];
  quickAdd: QuickAddForm | null;
  parkedOpen: boolean;
  printConfirm: boolean;
}

const DEFAULT_SETTINGS: TerminalSettings = { scannerBeep: true, autoPrintOnSave: false, confirmBeforePrint: true, enforceStock: true };

export function initialTerminalState(): TerminalState {
  return {
    products: [],
    shop: EMPTY_SHOP,
    settings: DEFAULT_SETTINGS,
    shortcuts: DEFAULT_SHORTCUTS,
    customers: [],
    customer: null,
    cart: [],
    lineEdit: null,
    prompt: null,
    searchText: '',
    kind: 'GST',
    paymentMode: 'Cash',
    discountText: '',
    discountType: '₹',
    manualPos: '',
    saved: false,
    number: '',
    saving: false,
    view: 'terminal',
    category: 'All',
    page: 1,
    pageSize: 24,
    scanner: 'idle',
    held: [],
    quickAdd: null,
    parkedOpen: false,
    printConfirm: false,
  };
}

// ---- Bill figures --------------------------------------------------------------------

export interface BillFigures {
  bill: BillResult;
  shopCode: string;
  /** The place of supply: the customer's state code, "" when none resolves. */
  customerCode: string;
  /** The place of supply without a manual choice. */
  autoCode: string;
  isInterState: boolean;
}

type FigureInputs = Pick<TerminalState, 'cart' | 'kind' | 'discountText' | 'discountType' | 'customer' | 'manualPos' | 'shop'>;

/** The bill on screen: place of supply from the shop, the customer and a manual choice; `computeBill` of the cart. */
export function billFigures(s: FigureInputs): BillFigures {
  const shopCode = getGstStateCode(s.shop.gstin, s.shop.state);
  const autoCode = getCustomerStateCode(s.customer?.gstin, s.customer?.state, s.shop.gstin, s.shop.state, '');
  const customerCode = s.manualPos === '' ? autoCode : getCustomerStateCode(s.customer?.gstin, s.customer?.state, s.shop.gstin, s.shop.state, s.manualPos);
  const isInterState = isDifferentState(customerCode, shopCode);
  const bill = computeBill({
    items: s.cart.map((l) => ({
      quantity: l.quantity,
      unitPrice: l.price,
      discount: l.discount,
      discountType: l.discountType,
      gstRate: l.product.gst_rate,
      mrp: l.product.mrp || l.price,
    })),
    invoiceType: s.kind,
    additionalDiscountValue: discountValue(s.discountText),
    additionalDiscountType: s.discountType,
    isInterState,
    roundOffEnabled: true,
  });
  return { bill, shopCode, customerCode, autoCode, isInterState };
}

/** The bill on screen as a save stores it. */
export function draftOf(s: TerminalState): BillDraft {
  const figures = billFigures(s);
  return {
    kind: s.kind,
    paymentMode: s.paymentMode,
    customer: s.customer,
    lines: s.cart,
    bill: figures.bill,
    placeOfSupply: figures.customerCode,
    isInterstate: figures.isInterState,
    enforceStock: s.settings.enforceStock,
  };
}

// ---- Around the terminal ---------------------------------------------------------------

export interface TerminalDatabase extends SaveDatabase {
  execute(query: string, values?: unknown[]): Promise<unknown>;
  /** The rows of a large read, one at a time (see `dbService.selectRows`). */
  selectRows(query: string, values?: unknown[]): Promise<RowCursor>;
}

/** What the terminal needs from around it; the screen passes the real ones, tests their doubles. */
export interface TerminalDeps {
  db: TerminalDatabase;
  notify(type: ToastType, message: string): void;
  tone(tone: FeedbackTone): void;
  confirm(message: string, title: string): Promise<boolean>;
  alert(message: string, title: string): Promise<void>;
  error(message: string, title: string): Promise<void>;
  user(): SessionUser | null;
  printReceipt(job: BillPrintJob): Promise<PrintOutcome>;
  /** A dialog of the shell is open over the screen, whoever opened it. */
  dialogOpen?(): boolean;
  now?: () => Date;
}

/** Focus moves and leaving, which only the screen can do. */
export interface TerminalScreen {
  focusSearch(): void;
  focusDiscount(): void;
  focusCustomer(): void;
  back(): void;
}

export const SAVED_BILL_LOCKED_TEXT = 'This bill is saved. Press New Bill to start the next one.';
export const SAVING_BILL_LOCKED_TEXT = 'The bill is being saved. Scan the next item once it is saved.';
export const SCAN_BEHIND_DIALOG_TEXT = 'Scan not added: close the open dialog first.';

/** How a slice reads and writes the terminal's store. */
export type GetState = StoreApi<TerminalState>['getState'];
export type SetState = StoreApi<TerminalState>['setState'];
