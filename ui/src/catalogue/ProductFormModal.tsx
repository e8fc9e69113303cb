// Adding and editing a product in one form that follows the kind of item and
// the kinds of shop: name suggestions with tax details, panels for jewellery,
// clothing and medicine, duplicate hints for barcode and SKU, and its own
// scanner, which fills the barcode (or a whole jewellery tag) while it is open.

import { Briefcase, Package, PackagePlus, PencilLine, ScanBarcode } from 'lucide-react';
import { useCallback, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { parseBusinessType } from '../accounts';
import { playScanChime, useBarcodeScanDetector } from '../billing';
import { useAppStore } from '../shell/store';
import type { Vendor } from './catalogueData';
import type { CatalogueProduct } from './catalogueProduct';
import { CatalogueModal, Field } from './CatalogueModal';
import type { ProductActions } from './productActions';
import {
  applyFormScan,
  applyKindChoice,
  applySuggestion,
  buildClothingSpec,
  buildMedicineSpec,
  duplicateOf,
  formFromProduct,
  kindChoices,
  newProductForm,
  NONE_BY_HAND,
  parseClothingSpec,
  parseMedicineSpec,
  profitFigures,
  readFormScan,
  setService,
  shopFlags,
  type ClothingFields,
  type HandSet,
  type KindContext,
  type MedicineFields,
  type ProductFormValues,
} from './productForm';
import { ClothingPanel, JewelryPanel, MedicinePanel } from './ProductKindPanels';
import { GST_SLAB_OPTIONS, itemKindLabel, UNIT_OPTIONS, withCurrent } from './productOptions';
import { ProductSuggestions } from './ProductSuggestions';
import { suggestCatalogItems, type CatalogSuggestion } from './suggestCatalogItems';

export interface ProductFormModalProps {
  product: CatalogueProduct | null;
  initialBarcode?: string;
  businessType?: string;
  allProducts: readonly CatalogueProduct[];
  vendors: readonly Vendor[];
  actions: ProductActions;
  onClose(): void;
  onSave(): void;
}

const notify = (type: 'success' | 'info', message: string) => useAppStore.getState().addToast(type, message);

function DuplicateHint({ other }: { other: { name: string } | undefined }) {
  return other ? <span className="cat-dup">Already assigned to "{other.name}"</span> : null;
}

export function ProductFormModal({ product, initialBarcode = '', businessType = 'general', allProducts, vendors, actions, onClose, onSave }: ProductFormModalProps) {
  const kinds = useMemo(() => parseBusinessType(businessType), [businessType]);
  const flags = useMemo(() => shopFlags(kinds), [kinds]);
  const [values, setValues] = useState<ProductFormValues>(() => (product ? formFromProduct(product, flags) : newProductForm(flags, initialBarcode)));
  const [clothing, setClothing] = useState<ClothingFields>(() => parseClothingSpec(product?.purity ?? ''));
  const [medicine, setMedicine] = useState<MedicineFields>(() => parseMedicineSpec(product?.purity ?? ''));
  // The unit, category and rate follow the kind until the user sets them here.
  const [handSet, setHandSet] = useState<HandSet>(NONE_BY_HAND);
  const kindContext: KindContext = { flags, handSet };
  // The name field has the focus when the form opens, which marks the list open.
  const [suggestOpen, setSuggestOpen] = useState(true);
  const [highlight, setHighlight] = useState(-1);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const listId = useId();
  const editingId = product?.id ?? null;

  const patch = useCallback((change: Partial<ProductFormValues>) => setValues((v) => ({ ...v, ...change })), []);

  const suggestions = useMemo(
    () => (suggestOpen && values.name.trim().length >= 2 ? suggestCatalogItems(values.name, kinds, allProducts) : []),
    [suggestOpen, values.name, kinds, allProducts],
  );

  const closeList = () => {
    setSuggestOpen(false);
    setHighlight(-1);
  };

  /** Sub-fields follow a specification text that came from outside the panels. */
  const followSpec = (spec: string) => {
    setClothing(parseClothingSpec(spec));
    setMedicine(parseMedicineSpec(spec));
  };

  const pick = (s: CatalogSuggestion) => {
    const next = applySuggestion(values, s, kindContext);
    setValues(next);
    if (next.purity !== values.purity) followSpec(next.purity);
    closeList();
    notify('info', `Auto-filled verified details for "${s.name}"`);
  };

  useBarcodeScanDetector({
    onScan: (text) => {
      const scan = readFormScan(text);
      setValues((v) => applyFormScan(v, scan));
      playScanChime();
      notify('success', `Scanned: ${scan.code}`);
    },
  });

  const onNameKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (suggestions.length === 0) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setHighlight((h) => (h < 0 ? (step > 0 ? 0 : suggestions.length - 1) : (h + step + suggestions.length) % suggestions.length));
    } else if (event.key === 'Enter' && highlight >= 0 && highlight < suggestions.length) {
      event.preventDefault();
      pick(suggestions[highlight]);
    }
  };

  const chooseKind = (kind: string) => setValues(applyKindChoice(values, kind, clothing, medicine, kindContext));
  const setByHand = (field: keyof HandSet, value: string) => {
    setHandSet((h) => ({ ...h, [field]: true }));
    patch({ [field]: value });
  };

  const onClothing = (fields: ClothingFields) => {
    setClothing(fields);
    patch({ purity: buildClothingSpec(fields) });
  };

  const onMedicine = (fields: MedicineFields) => {
    setMedicine(fields);
    patch({ purity: buildMedicineSpec(fields) });
  };

  const save = async () => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    try {
      if (!(await actions.saveProduct(values, product, allProducts))) return;
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
    onSave();
    onClose();
  };

  const profit = profitFigures(values);
  const barcodeOwner = duplicateOf('barcode', values.barcode, allProducts, editingId);
  const skuOwner = duplicateOf('sku', values.sku, allProducts, editingId);
  const service = values.is_service;
  const vendorChoices = vendors.some((v) => String(v.id) === values.default_vendor_id) || values.default_vendor_id === ''
    ? vendors
    : [...vendors, { id: Number(values.default_vendor_id), name: `Supplier #${values.default_vendor_id}` }];
  const number = (key: keyof ProductFormValues) => ({
    type: 'number',
    value: values[key] as string,
    onChange: (e: { target: { value: string } }) => patch({ [key]: e.target.value }),
  });

  return (
    <CatalogueModal
      className="cat-form"
      icon={product ? PencilLine : PackagePlus}
      title={product ? 'Edit Product' : 'Add New Product'}
      subtitle={product ? 'Update pricing, tax, codes and stock of this item.' : 'Create a catalogue item with pricing, tax and opening stock.'}
      onClose={onClose}
      onEscape={() => {
        if (!suggestOpen) return false;
        closeList();
        return true;
      }}
      onSubmit={() => void save()}
      footer={
        <>
          <span className="cat-mandatory">
            <em>*</em> Mandatory fields
          </span>
          <button type="button" className="cat-btn ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="cat-btn primary" disabled={saving}>
            {product ? 'Update Product' : 'Save Product'}
          </button>
        </>
      }
    >
      <div className="cat-classify" role="group" aria-label="Classification">
        <button type="button" className={`cat-class ${service ? '' : 'selected'}`} aria-pressed={!service} onClick={() => setValues((v) => setService(v, false, kindContext))}>
          <Package size={18} /> Physical Goods (Stock Tracked)
        </button>
        <button type="button" className={`cat-class ${service ? 'selected' : ''}`} aria-pressed={service} onClick={() => setValues((v) => setService(v, true, kindContext))}>
          <Briefcase size={18} /> Service / Labor (No Stock Tracking)
        </button>
      </div>

      {!service && (
        <div className="cat-kinds" role="group" aria-label="Item Type">
          {kindChoices(flags, product, values.item_type).map((kind) => (
            <button key={kind} type="button" className={`cat-kind ${values.item_type === kind ? 'selected' : ''}`} aria-pressed={values.item_type === kind} onClick={() => chooseKind(kind)}>
              {itemKindLabel(kind)}
            </button>
          ))}
        </div>
      )}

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
              onFocus={() => setSuggestOpen(true)}
              onBlur={closeList}
              onChange={(e) => {
                patch({ name: e.target.value });
                setSuggestOpen(true);
                setHighlight(-1);
              }}
              onKeyDown={onNameKey}
            />
          </Field>
          {suggestions.length > 0 && <ProductSuggestions id={listId} suggestions={suggestions} highlight={highlight} onPick={pick} onHover={setHighlight} />}
        </div>
        <Field label="Category">
          <input className="cat-input" value={values.category} onChange={(e) => setByHand('category', e.target.value)} />
        </Field>
        <Field label="Brand / Manufacturer">
          <input className="cat-input" value={values.brand} onChange={(e) => patch({ brand: e.target.value })} />
        </Field>
      </div>

      {values.item_type === 'jewelry' && <JewelryPanel values={values} onChange={patch} />}
      {values.item_type === 'clothing' && <ClothingPanel fields={clothing} spec={values.purity} onChange={onClothing} />}
      {values.item_type === 'pharmacy' && !service && <MedicinePanel fields={medicine} spec={values.purity} onChange={onMedicine} />}

      <h3 className="cat-section">Pricing &amp; Tax</h3>
      <div className="cat-grid three">
        <Field label="Purchase Price (₹)" required>
          <input className="cat-input" required min="0" step="0.01" {...number('purchase_price')} />
        </Field>
        <Field label="Selling Price (₹)" required>
          <input className="cat-input" required min="0" step="0.01" {...number('selling_price')} />
        </Field>
        <Field label="Maximum Retail Price / MRP (₹)">
          <input className="cat-input" step="0.01" {...number('mrp')} />
        </Field>
      </div>
      {profit && (
        <div className={`cat-profit ${profit.profit >= 0 ? 'gain' : 'loss'}`}>
          Gross Profit: ₹{profit.profit.toFixed(2)}/unit ({profit.margin.toFixed(1)}% margin)
          {profit.discount !== null && <span className="cat-profit-discount">Customer Discount: ₹{profit.discount.toFixed(2)} off MRP</span>}
        </div>
      )}
      <div className="cat-grid">
        <Field label="GST Tax Slab">
          <select className="cat-input" value={values.gst_rate} onChange={(e) => setByHand('gst_rate', e.target.value)}>
            {withCurrent(GST_SLAB_OPTIONS, values.gst_rate).map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Default Supplier / Vendor">
          <select className="cat-input" value={values.default_vendor_id} onChange={(e) => patch({ default_vendor_id: e.target.value })}>
            <option value="">No Supplier Assigned</option>
            {vendorChoices.map((v) => (
              <option key={v.id} value={String(v.id)}>
                {v.name}
              </option>
            ))}
          </select>
        </Field>
      </div>

      <h3 className="cat-section">Inventory</h3>
      <div className="cat-grid three">
        <Field label={service ? 'Opening Stock (Service - N/A)' : 'Opening Stock'} required={!service}>
          {service ? <input className="cat-input" type="number" value="0" disabled readOnly /> : <input className="cat-input" required step="any" {...number('stock')} />}
        </Field>
        <Field label="Unit of Measurement">
          <select className="cat-input" value={values.unit} onChange={(e) => setByHand('unit', e.target.value)}>
            {withCurrent(UNIT_OPTIONS, values.unit).map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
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
    </CatalogueModal>
  );
}
