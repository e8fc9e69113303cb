import { describe, expect, it } from 'vitest';
import { addProduct, commitPrompt, openPrompt, setLineQuantity, stepLineQuantity, stepPrompt, type CartLine, type CartState } from './posCart';
import { normalizeProduct } from './productLookup';

const goods = normalizeProduct({ id: 1, name: 'Amul Butter', selling_price: 56, stock: 3, unit: 'PCS' });
const loose = normalizeProduct({ id: 2, name: 'Loose Dal', selling_price: 110, stock: 0 });
const service = normalizeProduct({ id: 3, name: 'Gift Wrap', selling_price: 20, stock: 0, is_service: 1 });

const empty: CartState = { cart: [], prompt: null };
const add = (state: CartState, p = goods, enforce = true) => addProduct(state, p, enforce);
const quantities = (cart: CartLine[]) => cart.map((l) => [l.product.id, l.quantity]);
const notices = (r: { feedback: { notice?: { message: string } }[] }) => r.feedback.flatMap((f) => (f.notice ? [f.notice.message] : []));

describe('adding to the cart', () => {
  it('appends a new line at the selling price with no discount', () => {
    const r = add(empty);
    expect(r.cart).toEqual([{ product: goods, quantity: 1, price: 56, discount: 0, discountType: '₹' }]);
    expect(r.refused).toBe(false);
  });

  it.each([
    ['goods without stock while enforcing', loose, true, true],
    ['goods without stock, enforcement off', loose, false, false],
    ['a service, which has no stock', service, true, false],
  ])('%s: refused %s', (_, p, enforce, refused) => {
    const r = add(empty, p, enforce);
    expect(r.refused).toBe(refused);
    expect(r.cart).toHaveLength(refused ? 0 : 1);
    if (refused) expect(notices(r)).toEqual([`Cannot sell "Loose Dal": Out of stock! (0 available)`]);
  });

  it('opens the quantity prompt on a repeated scan, raises it on the next, and never changes the line silently', () => {
    const once = add(empty);
    const twice = add(once);
    expect(twice.cart).toEqual(once.cart);
    expect(twice.prompt).toMatchObject({ currentQty: 1, newQtyStr: '2', availableStock: 3 });
    const thrice = add(twice);
    expect(thrice.prompt?.newQtyStr).toBe('3');
    const past = add(thrice);
    expect(past.refused).toBe(true);
    expect(past.prompt?.newQtyStr).toBe('3');
    expect(notices(past)).toEqual(['Only 3 PCS available in stock.']);
    expect(quantities(commitPrompt(thrice, true).cart)).toEqual([[1, 3]]);
  });

  it('commits an open prompt of another product before opening one for this product', () => {
    let state: CartState = add(add(empty), service);
    state = add(state); // prompt for the butter at 2
    const r = add({ ...state, prompt: { ...state.prompt!, newQtyStr: '0' } }, service);
    expect(quantities(r.cart)).toEqual([[3, 1]]);
    expect(notices(r)).toEqual(['Removed "Amul Butter" from bill']);
    expect(r.prompt).toMatchObject({ product: service, newQtyStr: '2', isService: true });
  });
});

describe('the quantity prompt', () => {
  const line: CartLine = { product: goods, quantity: 3, price: 56, discount: 0, discountType: '₹' };
  const prompt = (newQtyStr: string) => ({ ...openPrompt(line, true), newQtyStr });

  it('opens at the quantity when one more would pass the stock', () => {
    expect(openPrompt(line, true).newQtyStr).toBe('3');
    expect(openPrompt(line, false).newQtyStr).toBe('4');
  });

  it.each([
    ['7', true, [[1, 3]], ['Only 3 PCS available. Adjusted to max stock.']],
    ['7', false, [[1, 7]], []],
    ['2.5', true, [[1, 2.5]], []],
    ['0', true, [], ['Removed "Amul Butter" from bill']],
    ['-2', true, [[1, 3]], []],
    ['abc', true, [[1, 3]], []],
    ['', true, [[1, 3]], []],
  ])('commits %j (enforcing %s)', (typed, enforce, expected, messages) => {
    const r = commitPrompt({ cart: [line], prompt: prompt(typed) }, enforce);
    expect(r.prompt).toBeNull();
    expect(quantities(r.cart)).toEqual(expected);
    expect(notices(r)).toEqual(messages);
  });

  it.each([
    [{ kind: 'minus' } as const, '1', '1'],
    [{ kind: 'plus' } as const, '2', '3'],
    [{ kind: 'plus' } as const, '3', '3'],
    [{ kind: 'add', amount: 10 } as const, '1', '3'],
    [{ kind: 'add', amount: 2 } as const, 'x', '2'],
    [{ kind: 'max' } as const, '1', '3'],
  ])('%j from %j gives %j', (step, from, to) => {
    expect(stepPrompt(prompt(from), step, true).prompt.newQtyStr).toBe(to);
  });

  it('keeps +10 uncapped with enforcement off', () => {
    expect(stepPrompt(prompt('1'), { kind: 'add', amount: 10 }, false).prompt.newQtyStr).toBe('11');
  });
});

describe('direct quantity changes', () => {
  const cart: CartLine[] = [
    { product: goods, quantity: 1, price: 56, discount: 0, discountType: '₹' },
    { product: service, quantity: 1, price: 20, discount: 0, discountType: '₹' },
  ];

  it('lowers to 0.01 at the least, and raises past the stock only for services', () => {
    expect(quantities(stepLineQuantity(cart, 1, -1, true).cart)).toEqual([[1, 0.01], [3, 1]]);
    expect(quantities(stepLineQuantity(cart, 3, 1, true).cart)).toEqual([[1, 1], [3, 2]]);
  });

  it.each([
    [7, true, 3, ['Only 3 PCS available in inventory for "Amul Butter".']],
    [7, false, 7, []],
    [0.5, true, 0.5, []],
  ])('sets %s (enforcing %s) to %s', (qty, enforce, expected, messages) => {
    const r = setLineQuantity(cart, 1, qty, enforce);
    expect(r.cart[0].quantity).toBe(expected);
    expect(notices(r)).toEqual(messages);
  });

  it('removes the line at 0 or less', () => {
    expect(quantities(setLineQuantity(cart, 1, 0, true).cart)).toEqual([[3, 1]]);
  });
});
