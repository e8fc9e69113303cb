// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LineProductField, QuickAddField } from './ProductPickers';
import type { PickerProduct } from './receiptRules';

afterEach(cleanup);

const biscuit: PickerProduct = { id: 7, name: 'Parle-G Biscuit', sku: 'PG-1', barcode: '8901719101038', unit: 'PCS', stock: 4, purchase_price: 9, gst_rate: 18 };
const field = () => screen.getByPlaceholderText(/scan barcode to add directly/) as HTMLInputElement;
const enter = () => fireEvent.keyDown(field(), { key: 'Enter' });

describe('the quick-add field', () => {
  it('adds the first match on Enter and clears itself', () => {
    const onAdd = vi.fn();
    render(<QuickAddField products={[biscuit]} ready onLine={() => false} onAdd={onAdd} />);
    fireEvent.change(field(), { target: { value: 'parle' } });
    enter();
    expect(onAdd).toHaveBeenCalledWith(biscuit);
    expect(field().value).toBe('');
  });

  it('adds a code scanned before the products are read once they are, and only once', () => {
    const onAdd = vi.fn();
    const { rerender } = render(<QuickAddField products={[]} ready={false} onLine={() => false} onAdd={onAdd} />);
    fireEvent.change(field(), { target: { value: '8901719101038' } });
    enter();
    expect(onAdd).not.toHaveBeenCalled();
    expect(field().value).toBe('8901719101038');
    rerender(<QuickAddField products={[biscuit]} ready onLine={() => false} onAdd={onAdd} />);
    expect(onAdd).toHaveBeenCalledTimes(1);
    expect(onAdd).toHaveBeenCalledWith(biscuit);
    rerender(<QuickAddField products={[biscuit]} ready onLine={() => true} onAdd={onAdd} />);
    expect(onAdd).toHaveBeenCalledTimes(1);
  });

  it('keeps a text that matches nothing, once read as well', () => {
    const onAdd = vi.fn();
    const { rerender } = render(<QuickAddField products={[]} ready={false} onLine={() => false} onAdd={onAdd} />);
    fireEvent.change(field(), { target: { value: 'sugar' } });
    enter();
    rerender(<QuickAddField products={[biscuit]} ready onLine={() => false} onAdd={onAdd} />);
    expect(onAdd).not.toHaveBeenCalled();
    expect(field().value).toBe('sugar');
  });
});

describe('a line\'s product field', () => {
  const rusk: PickerProduct = { ...biscuit, id: 8, name: 'Parle Rusk', sku: 'PR-1', barcode: null };
  const line = () => screen.getByPlaceholderText('Search product by name, SKU, barcode...') as HTMLInputElement;

  it('is worked by the keyboard: the arrows walk the matches, Enter picks one and the focus stays', () => {
    const onChoose = vi.fn();
    render(<LineProductField products={[biscuit, rusk]} productId={0} name="" onChoose={onChoose} />);
    line().focus();
    fireEvent.change(line(), { target: { value: 'parle' } });
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowDown']) fireEvent.keyDown(line(), { key });
    expect(screen.getByRole('option', { name: /Parle Rusk/ }).className).toContain('active');
    const prevented = !fireEvent.keyDown(line(), { key: 'Enter' });
    expect(onChoose.mock.calls).toEqual([[rusk]]);
    expect(prevented).toBe(true); // the Enter is the picker's, not the receipt form's
    expect(document.activeElement).toBe(line());

    fireEvent.change(line(), { target: { value: 'parle' } });
    fireEvent.keyDown(line(), { key: 'Enter' });
    expect(onChoose).toHaveBeenLastCalledWith(biscuit); // none walked to: the first
  });
});
