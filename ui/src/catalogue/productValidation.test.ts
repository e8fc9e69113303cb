import { describe, expect, it } from 'vitest';
import { normalizeCatalogueRow } from './catalogueProduct';
import { newProductForm, shopFlags, type ProductFormValues } from './productForm';
import { validateProductForm } from './productValidation';

const valid = (patch: Partial<ProductFormValues> = {}): ProductFormValues => ({
  ...newProductForm(shopFlags(['general'])),
  name: 'Toor Dal 1kg',
  purchase_price: '120',
  selling_price: '150',
  stock: '5',
  ...patch,
});

const catalogue = [
  normalizeCatalogueRow({ id: 1, name: 'Basmati Rice', barcode: 'abc', sku: 'RICE-5' }),
  normalizeCatalogueRow({ id: 2, name: 'Loose Item', barcode: '', sku: '' }),
];

const warning = (message: string) => ({ kind: 'warning', message });

describe('checks on save, first failure wins', () => {
  it.each([
    ['a blank name', { name: '   ' }, warning('Please enter a product title or name.')],
    ['no purchase price', { purchase_price: '' }, warning('Please enter a valid purchase price.')],
    ['a purchase price that is no number', { purchase_price: 'abc' }, warning('Please enter a valid purchase price.')],
    ['no selling price', { selling_price: ' ' }, warning('Please enter a valid selling price.')],
    ['goods without stock', { stock: '' }, warning('Please enter the initial stock quantity.')],
    ['a negative MRP', { mrp: '-1' }, warning('Prices, stock quantities, and GST rates cannot be negative.')],
    ['a negative stock', { stock: '-2' }, warning('Prices, stock quantities, and GST rates cannot be negative.')],
    ['a negative GST rate', { gst_rate: '-5' }, warning('Prices, stock quantities, and GST rates cannot be negative.')],
    ['net above gross', { gross_weight: '4', net_weight: '5' }, warning('Net weight cannot exceed gross weight.')],
    ['the name check before the price check', { name: '', purchase_price: '' }, warning('Please enter a product title or name.')],
    ['a negative price before a duplicate barcode', { selling_price: '-1', barcode: ' ABC ' }, warning('Prices, stock quantities, and GST rates cannot be negative.')],
  ])('refuses %s', (_, patch, refusal) => {
    expect(validateProductForm(valid(patch), catalogue, null)).toEqual(refusal);
  });

  it.each([
    ['a service without stock', { is_service: true, stock: '' }],
    ['gross 0 with net 5', { gross_weight: '0', net_weight: '5' }],
    ['a negative gross weight, stored as 0', { gross_weight: '-3', net_weight: '5' }],
    ['a blank barcode and SKU beside another product without them', { barcode: '', sku: '' }],
    ['a blank MRP', { mrp: '' }],
  ])('accepts %s', (_, patch) => {
    expect(validateProductForm(valid(patch), catalogue, null)).toBeNull();
  });
});

describe('unique barcodes and SKUs', () => {
  it.each([' ABC ', 'abc', 'Abc'])('barcode %j is taken by another product', (barcode) => {
    expect(validateProductForm(valid({ barcode }), catalogue, null)).toEqual({
      kind: 'dialog',
      title: 'Duplicate Barcode',
      message: `Barcode "${barcode.trim()}" is already assigned to "Basmati Rice". Barcodes must be unique to avoid POS scan ambiguity.`,
    });
  });

  it('a SKU is checked after the barcode', () => {
    expect(validateProductForm(valid({ sku: 'rice-5 ' }), catalogue, null)).toEqual({
      kind: 'dialog',
      title: 'Duplicate SKU',
      message: 'SKU "rice-5" is already assigned to "Basmati Rice". SKUs must be unique.',
    });
    expect(validateProductForm(valid({ sku: 'RICE-5', barcode: 'ABC' }), catalogue, null)).toMatchObject({ title: 'Duplicate Barcode' });
  });

  it('the edited product keeps its own codes; duplicates come before the weight check', () => {
    expect(validateProductForm(valid({ barcode: 'abc', sku: 'RICE-5' }), catalogue, 1)).toBeNull();
    expect(validateProductForm(valid({ barcode: 'abc', gross_weight: '1', net_weight: '2' }), catalogue, 2)).toMatchObject({ title: 'Duplicate Barcode' });
  });
});
