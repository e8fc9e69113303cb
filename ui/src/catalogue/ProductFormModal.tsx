// Adding and editing a product in one form that follows the kind of item and
// the kinds of shop: name suggestions with tax details, panels for jewellery,
// clothing and medicine, duplicate hints for barcode and SKU, and its own
// scanner, which fills the barcode (or a whole jewellery tag) while it is open.

import { PackagePlus, PencilLine } from 'lucide-react';
import { useId, useMemo } from 'react';
import { parseBusinessType } from '../accounts';
import type { Vendor } from './catalogueData';
import type { CatalogueProduct } from './catalogueProduct';
import { CatalogueModal } from './CatalogueModal';
import type { ProductActions } from './productActions';
import { shopFlags } from './productForm';
import { Classification, Codes, Inventory, ItemKinds, NameAndMaker, PricingAndTax } from './productFormSections';
import { ClothingPanel, JewelryPanel, MedicinePanel } from './ProductKindPanels';
import { useFormScanner, useNameSuggestions, useProductValues, useSaveProduct } from './useProductForm';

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

export function ProductFormModal({ product, initialBarcode = '', businessType = 'general', allProducts, vendors, actions, onClose, onSave }: ProductFormModalProps) {
  const kinds = useMemo(() => parseBusinessType(businessType), [businessType]);
  const flags = useMemo(() => shopFlags(kinds), [kinds]);
  const form = useProductValues(product, initialBarcode, flags);
  const { values } = form;
  const names = useNameSuggestions(values.name, kinds, allProducts, form.takeSuggestion);
  const { saving, save } = useSaveProduct({ actions, values, product, allProducts, onSave, onClose });
  const listId = useId();
  useFormScanner(form.setValues);
  const service = values.is_service;

  return (
    <CatalogueModal
      className="cat-form"
      icon={product ? PencilLine : PackagePlus}
      title={product ? 'Edit Product' : 'Add New Product'}
      subtitle={product ? 'Update pricing, tax, codes and stock of this item.' : 'Create a catalogue item with pricing, tax and opening stock.'}
      onClose={onClose}
      onEscape={names.escapeList}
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
      <Classification form={form} />
      <ItemKinds form={form} flags={flags} product={product} />
      <NameAndMaker form={form} names={names} listId={listId} />

      {values.item_type === 'jewelry' && <JewelryPanel values={values} onChange={form.patch} />}
      {values.item_type === 'clothing' && <ClothingPanel fields={form.clothing} spec={values.purity} onChange={form.onClothing} />}
      {values.item_type === 'pharmacy' && !service && <MedicinePanel fields={form.medicine} spec={values.purity} onChange={form.onMedicine} />}

      <PricingAndTax form={form} vendors={vendors} />
      <Inventory form={form} />
      <Codes form={form} allProducts={allProducts} editingId={product?.id ?? null} />
    </CatalogueModal>
  );
}
