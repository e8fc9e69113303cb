// The counter's cart rules as pure functions: adding a product, the quantity
// prompt that a repeated scan opens, direct quantity changes and the stock
// limit while stock enforcement is on. Each answers the new cart and prompt
// with the notices and tones the screen should give; nothing here touches the
// database or the screen.

import { roundTo } from '../../shell/money';
import type { ToastType } from '../../shell/store';
import type { PosProduct } from './productLookup';

export type DiscountType = '₹' | '%';

export interface CartLine {
  product: PosProduct;
  /** Units sold; may be fractional. */
  quantity: number;
  /** Unit price, the product's selling price when added. */
  price: number;
  discount: number;
  discountType: DiscountType;
}

/** The "Update Quantity" prompt; null while closed. */
export interface QuantityPrompt {
  product: PosProduct;
  currentQty: number;
  /** The quantity text being edited. */
  newQtyStr: string;
  availableStock: number;
  isService: boolean;
}

export type FeedbackTone = 'scan' | 'error' | 'info' | 'success';

export interface Feedback {
  notice?: { type: ToastType; message: string };
  tone?: FeedbackTone;
}

export interface CartState {
  cart: CartLine[];
  prompt: QuantityPrompt | null;
}

export interface CartChange extends CartState {
  feedback: Feedback[];
}

export interface AddResult extends CartChange {
  /** The product was refused (out of stock, or the prompt is at the stock already). */
  refused: boolean;
}

/** The most a line of this product may hold: the stock for goods while enforcing, else no limit. */
export function stockLimit(product: PosProduct, enforce: boolean): number {
  return enforce && !product.is_service ? product.stock : Number.POSITIVE_INFINITY;
}

/** A quantity text as a number; NaN for an empty or unreadable text. */
export function parseQuantity(textValue: string): number {
  const trimmed = textValue.trim();
  return trimmed === '' ? Number.NaN : Number(trimmed);
}

const quoted = (name: string) => `"${name}"`;
/** The unit in stock messages: the product's, else "units". */
const unitWord = (product: PosProduct) => product.unit || 'units';
const notice = (type: ToastType, message: string): Feedback => ({ notice: { type, message } });

/** Opens the prompt for a line already in the cart, at its quantity plus 1 unless that passes the stock. */
export function openPrompt(line: CartLine, enforce: boolean): QuantityPrompt {
  const next = line.quantity + 1;
  const shown = next > stockLimit(line.product, enforce) ? line.quantity : next;
  return {
    product: line.product,
    currentQty: line.quantity,
    newQtyStr: String(roundTo(shown, 3)),
    availableStock: line.product.stock,
    isService: line.product.is_service,
  };
}

/** Enter, "Update Qty" or a click outside the prompt: the typed quantity goes to the line. */
export function commitPrompt({ cart, prompt }: CartState, enforce: boolean): CartChange {
  if (!prompt) return { cart, prompt, feedback: [] };
  const { product } = prompt;
  const typed = parseQuantity(prompt.newQtyStr);
  if (!(typed > 0)) {
    if (typed === 0) {
      return {
        cart: cart.filter((l) => l.product.id !== product.id),
        prompt: null,
        feedback: [notice('info', `Removed ${quoted(product.name)} from bill`)],
      };
    }
    return { cart, prompt: null, feedback: [] };
  }
  const feedback: Feedback[] = [];
  const limit = stockLimit(product, enforce);
  let quantity = typed;
  if (typed > limit) {
    quantity = Math.max(1, product.stock);
    feedback.push({ tone: 'error' }, notice('warning', `Only ${product.stock} ${unitWord(product)} available. Adjusted to max stock.`));
  }
  feedback.push({ tone: 'scan' });
  return { cart: cart.map((l) => (l.product.id === product.id ? { ...l, quantity } : l)), prompt: null, feedback };
}

/** The prompt's "−", "+", "+N" and "Max" buttons. */
export type PromptStep = { kind: 'minus' } | { kind: 'plus' } | { kind: 'add'; amount: number } | { kind: 'max' };

export function stepPrompt(prompt: QuantityPrompt, step: PromptStep, enforce: boolean): { prompt: QuantityPrompt; feedback: Feedback[] } {
  const typed = parseQuantity(prompt.newQtyStr);
  const current = Number.isFinite(typed) ? typed : 0;
  const limit = stockLimit(prompt.product, enforce);
  const withQty = (qty: number) => ({ ...prompt, newQtyStr: String(roundTo(qty, 3)) });
  switch (step.kind) {
    case 'minus':
      return { prompt: withQty(Math.max(1, current - 1)), feedback: [] };
    case 'plus':
      if (current + 1 > limit) {
        return { prompt, feedback: [{ tone: 'error' }, notice('warning', `Max available stock is ${prompt.product.stock}`)] };
      }
      return { prompt: withQty(current + 1), feedback: [] };
    case 'add':
      return { prompt: withQty(Math.min(current + step.amount, limit)), feedback: [] };
    case 'max':
      return { prompt: withQty(prompt.product.stock), feedback: [] };
  }
}

/**
 * Adds a product (its current row) to the cart. A product already in the cart
 * opens the quantity prompt, or raises it by one when it is open for that
 * product, so a repeated scan never changes a quantity silently.
 */
export function addProduct({ cart, prompt }: CartState, product: PosProduct, enforce: boolean): AddResult {
  if (enforce && !product.is_service && product.stock <= 0) {
    return {
      cart,
      prompt,
      refused: true,
      feedback: [{ tone: 'error' }, notice('error', `Cannot sell ${quoted(product.name)}: Out of stock! (0 available)`)],
    };
  }
  const line = cart.find((l) => l.product.id === product.id);
  if (!line) {
    const added: CartLine = { product, quantity: 1, price: product.selling_price, discount: 0, discountType: '₹' };
    return { cart: [...cart, added], prompt, refused: false, feedback: [] };
  }
  if (prompt && prompt.product.id === product.id) {
    const typed = parseQuantity(prompt.newQtyStr);
    const next = (Number.isFinite(typed) ? typed : prompt.currentQty) + 1;
    if (next > stockLimit(product, enforce)) {
      return {
        cart,
        prompt,
        refused: true,
        feedback: [{ tone: 'error' }, notice('warning', `Only ${product.stock} ${unitWord(product)} available in stock.`)],
      };
    }
    return { cart, prompt: { ...prompt, newQtyStr: String(roundTo(next, 3)) }, refused: false, feedback: [] };
  }
  const committed = prompt ? commitPrompt({ cart, prompt }, enforce) : { cart, prompt: null, feedback: [] };
  // Committing the other product's prompt changes only that product's line.
  const current = committed.cart.find((l) => l.product.id === product.id) ?? line;
  return { cart: committed.cart, prompt: openPrompt(current, enforce), refused: false, feedback: committed.feedback };
}

/** Sets a line's quantity: 0 or less removes the line, more than the stock (goods, enforcing) is cut to it. */
export function setLineQuantity(cart: readonly CartLine[], productId: number, quantity: number, enforce: boolean): { cart: CartLine[]; feedback: Feedback[] } {
  const line = cart.find((l) => l.product.id === productId);
  if (!line) return { cart: [...cart], feedback: [] };
  if (!(quantity > 0)) return { cart: cart.filter((l) => l !== line), feedback: [] };
  const { product } = line;
  if (quantity > stockLimit(product, enforce)) {
    const capped = Math.max(1, product.stock);
    return {
      cart: cart.map((l) => (l === line ? { ...l, quantity: capped } : l)),
      feedback: [
        { tone: 'error' },
        notice('warning', `Only ${product.stock} ${unitWord(product)} available in inventory for ${quoted(product.name)}.`),
      ],
    };
  }
  return { cart: cart.map((l) => (l === line ? { ...l, quantity } : l)), feedback: [] };
}

/** The row buttons and the "+"/"-" keys: one more, or one less but never below 0.01. */
export function stepLineQuantity(cart: readonly CartLine[], productId: number, direction: 1 | -1, enforce: boolean) {
  const line = cart.find((l) => l.product.id === productId);
  if (!line) return { cart: [...cart], feedback: [] };
  const next = direction > 0 ? roundTo(line.quantity + 1) : roundTo(Math.max(0.01, line.quantity - 1));
  return setLineQuantity(cart, productId, next, enforce);
}

/** A discount as typed: the larger of 0 and the number, 0 when empty or unreadable. */
export function discountValue(typed: string): number {
  const n = parseQuantity(typed);
  return Number.isFinite(n) ? Math.max(0, n) : 0;
}
