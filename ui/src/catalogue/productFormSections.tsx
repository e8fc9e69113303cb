// The product form's sections, top to bottom: goods or service, the item
// kind, name (with its suggestions), category and brand, pricing and tax,
// inventory, and the codes with their duplicate hints.

import { Briefcase, Package, ScanBarcode } from 'lucide-react';
import type { Vendor } from './catalogueData';
import type { CatalogueProduct } from './catalogueProduct';
import { Field } from './CatalogueModal';
import { duplicateOf, kindChoices, profitFigures, profitTexts, type ProductFormValues, type ShopFlags } from './productForm';
import { GST_SLAB_OPTIONS, itemKindLabel, UNIT_OPTIONS, withCurrent, type Option } from './productOptions';
import { ProductSuggestions } from './ProductSuggestions';
import type { NameSuggestions, ProductValues } from './useProductForm';

export function Classification({ form }: { form: ProductValues }) {
  const service = form.values.is_service;
  return (
    <div className="cat-classify" role="group" aria-label="Classification">
      <button type="button" className={`cat-class ${service ? '' : 'selected'}`} aria-pressed={!service} onClick={() => form.chooseService(false)}>
        <Package size={18} /> Physical Goods (Stock Tracked)
      </button>
      <button type="button" className={`cat-class ${service ? 'selected' : ''}`} aria-pressed={service} onClick={() => form.chooseService(true)}>
        <Briefcase size={18} /> Service / Labor (No Stock Tracking)
      </button>
    </div>
  );
}

export function ItemKinds({ form, flags, product }: { form: ProductValues; flags: ShopFlags; product: CatalogueProduct | null }) {
  const { values } = form;
  if (values.is_service) return null;
  return (
    <div className="cat-kinds" role="group" aria-label="Item Type">
      {kindChoices(flags, product, values.item_type).map((kind) => (
        <button key={kind} type="button" className={`cat-kind ${values.item_type === kind ? 'selected' : ''}`} aria-pressed={values.item_type === kind} onClick={() => form.chooseKind(kind)}>
          {itemKindLabel(kind)}
        </button>
      ))}
    </div>
  );
}

export function NameAndMaker({ form, names, listId }: { form: ProductValues; names: NameSuggestions; listId: string }) {
  const { values, patch } = form;
  const { suggestions } = names;
  return (
    <div className="cat-grid">
      <div className="cat-name wide">
        <Field label="Product Name / Title" required hint={<span className="cat-hint">Auto-suggests verified catalog &amp; HSN</span>}>
          <input
            className="cat-input"
            required
            autoFocus
            autoComplete="off"
            role="combobox"
            aria-expanded={suggestions.length > 0}
            aria-controls={listId}
            value={values.name}
            placeholder="e.g. Basmati Rice Premium"
            onFocus={names.onFocus}
            onBlur={names.closeList}
            onChange={(e) => {
              patch({ name: e.target.value });
              names.onTyped();
            }}
            onKeyDown={names.onNameKey}
          />
        </Field>
        {suggestions.length > 0 && <ProductSuggestions id={listId} suggestions={suggestions} highlight={names.highlight} onPick={names.pick} onHover={names.setHighlight} />}
      </div>
      <Field label="Category">
        <input className="cat-input" value={values.category} onChange={(e) => form.setByHand('category', e.target.value)} />
      </Field>
      <Field label="Brand / Manufacturer">
        <input className="cat-input" value={values.brand} onChange={(e) => patch({ brand: e.target.value })} />
      </Field>
    </div>
  );
}

/** A choice the kind sets until the user picks one; a stored value not in the list stays a choice. */
function ByHandSelect({ form, field, options }: { form: ProductValues; field: 'gst_rate' | 'unit'; options: readonly Option[] }) {
  const value = form.values[field];
  return (
    <select className="cat-input" value={value} onChange={(e) => form.setByHand(field, e.target.value)}>
      {withCurrent(options, value).map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

/** A number field's value and change, bound to one key of the form. */
const numberInput = (form: ProductValues, key: keyof ProductFormValues) => ({
  type: 'number',
  value: form.values[key] as string,
  onChange: (e: { target: { value: string } }) => form.patch({ [key]: e.target.value }),
});

/** The chosen supplier, kept as a choice even when it is no longer in the list. */
function vendorChoices(vendors: readonly Vendor[], chosen: string): readonly Vendor[] {
  return vendors.some((v) => String(v.id) === chosen) || chosen === '' ? vendors : [...vendors, { id: Number(chosen), name: `Supplier #${chosen}` }];
}

export function PricingAndTax({ form, vendors }: { form: ProductValues; vendors: readonly Vendor[] }) {
  const { values, patch } = form;
  const profit = profitFigures(values);
  return (
    <>
      <h3 className="cat-section">Pricing &amp; Tax</h3>
      <div className="cat-grid three">
        <Field label="Purchase Price (₹)" required>
          <input className="cat-input" required min="0" step="0.01" {...numberInput(form, 'purchase_price')} />
        </Field>
        <Field label="Selling Price (₹)" required>
          <input className="cat-input" required min="0" step="0.01" {...numberInput(form, 'selling_price')} />
        </Field>
        <Field label="Maximum Retail Price / MRP (₹)">
          <input className="cat-input" step="0.01" {...numberInput(form, 'mrp')} />
        </Field>
      </div>
      {profit && (
        <div className={`cat-profit ${profit.profit >= 0 ? 'gain' : 'loss'}`}>
          {profitTexts(profit).profit}
          {profit.discount !== null && <span className="cat-profit-discount">{profitTexts(profit).discount}</span>}
        </div>
      )}
      <div className="cat-grid">
        <Field label="GST Tax Slab">
          <ByHandSelect form={form} field="gst_rate" options={GST_SLAB_OPTIONS} />
        </Field>
        <Field label="Default Supplier / Vendor">
          <select className="cat-input" value={values.default_vendor_id} onChange={(e) => patch({ default_vendor_id: e.target.value })}>
            <option value="">No Supplier Assigned</option>
            {vendorChoices(vendors, values.default_vendor_id).map((v) => (
              <option key={v.id} value={String(v.id)}>
                {v.name}
              </option>
            ))}
          </select>
        </Field>
      </div>
    </>
  );
}

export function Inventory({ form }: { form: ProductValues }) {
  const { values, patch } = form;
  const service = values.is_service;
  return (
    <>
      <h3 className="cat-section">Inventory</h3>
      <div className="cat-grid three">
        <Field label={service ? 'Opening Stock (Service - N/A)' : 'Opening Stock'} required={!service}>
          {service ? <input className="cat-input" type="number" value="0" disabled readOnly /> : <input className="cat-input" required step="any" {...numberInput(form, 'stock')} />}
        </Field>
        <Field label="Unit of Measurement">
          <ByHandSelect form={form} field="unit" options={UNIT_OPTIONS} />
        </Field>
        <Field label="Low Stock Alert / Reorder Level">
          <input
            className="cat-input"
            type="number"
            step="any"
            disabled={service}
            value={values.low_stock_alert}
            onChange={(e) => patch({ low_stock_alert: e.target.value, reorder_level: e.target.value })}
          />
        </Field>
      </div>
    </>
  );
}

function DuplicateHint({ other }: { other: { name: string } | undefined }) {
  return other ? <span className="cat-dup">Already assigned to "{other.name}"</span> : null;
}

export function Codes({ form, allProducts, editingId }: { form: ProductValues; allProducts: readonly CatalogueProduct[]; editingId: number | null }) {
  const { values, patch } = form;
  const service = values.is_service;
  const barcodeOwner = duplicateOf('barcode', values.barcode, allProducts, editingId);
  const skuOwner = duplicateOf('sku', values.sku, allProducts, editingId);
  return (
    <>
      <h3 className="cat-section">Codes</h3>
      <div className="cat-grid three">
        <Field
          label={
            <>
              Barcode / EAN{' '}
              <span className="cat-scanner-badge">
                <ScanBarcode size={12} /> Scanner Ready
              </span>
            </>
          }
          className={barcodeOwner ? 'duplicate' : ''}
          hint={<DuplicateHint other={barcodeOwner} />}
        >
          <input className="cat-input" autoComplete="off" placeholder="Point & scan barcode" value={values.barcode} onChange={(e) => patch({ barcode: e.target.value })} />
        </Field>
        <Field label="Item SKU / Code" className={skuOwner ? 'duplicate' : ''} hint={<DuplicateHint other={skuOwner} />}>
          <input className="cat-input" autoComplete="off" placeholder="Item code (e.g. ITM-001)" value={values.sku} onChange={(e) => patch({ sku: e.target.value })} />
        </Field>
        <Field label={service ? 'SAC Code (Services)' : 'HSN Code (Goods)'}>
          <input className="cat-input" placeholder={service ? 'SAC (e.g. 9987, 9988)' : 'HSN (4-8 digits)'} value={values.hsn} onChange={(e) => patch({ hsn: e.target.value })} />
        </Field>
      </div>
    </>
  );
}
