// The product form's state: the values with the kind panels' sub-fields,
// the name field's suggestion list, the form's own scanner, and a save that
// runs once at a time.

import { useCallback, useMemo, useRef, useState, type Dispatch, type KeyboardEvent, type SetStateAction } from 'react';
import { playScanChime, useBarcodeScanDetector } from '../billing';
import { useAppStore } from '../shell/store';
import type { CatalogueProduct } from './catalogueProduct';
import type { ProductActions } from './productActions';
import {
  applyFormScan,
  applyKindChoice,
  applySuggestion,
  buildClothingSpec,
  buildMedicineSpec,
  formFromProduct,
  newProductForm,
  NONE_BY_HAND,
  parseClothingSpec,
  parseMedicineSpec,
  readFormScan,
  setService,
  type ClothingFields,
  type HandSet,
  type MedicineFields,
  type ProductFormValues,
  type ShopFlags,
} from './productForm';
import { suggestCatalogItems, type CatalogSuggestion } from './suggestCatalogItems';

const notify = (type: 'success' | 'info', message: string) => useAppStore.getState().addToast(type, message);

export interface ProductValues {
  values: ProductFormValues;
  setValues: Dispatch<SetStateAction<ProductFormValues>>;
  clothing: ClothingFields;
  medicine: MedicineFields;
  patch(change: Partial<ProductFormValues>): void;
  /** A unit, category or tax slab the user chose, which the kind no longer sets. */
  setByHand(field: keyof HandSet, value: string): void;
  chooseKind(kind: string): void;
  chooseService(isService: boolean): void;
  onClothing(fields: ClothingFields): void;
  onMedicine(fields: MedicineFields): void;
  /** Takes a suggestion's details; the kind panels' sub-fields are read again from its details text. */
  takeSuggestion(s: CatalogSuggestion): void;
}

/** The form's values, from the product being edited or a new one, and the changes the kind makes to them. */
export function useProductValues(product: CatalogueProduct | null, initialBarcode: string, flags: ShopFlags): ProductValues {
  const [values, setValues] = useState<ProductFormValues>(() => (product ? formFromProduct(product, flags) : newProductForm(flags, initialBarcode)));
  const [clothing, setClothing] = useState<ClothingFields>(() => parseClothingSpec(product?.purity ?? ''));
  const [medicine, setMedicine] = useState<MedicineFields>(() => parseMedicineSpec(product?.purity ?? ''));
  // The unit, category and rate follow the kind until the user sets them here.
  const [handSet, setHandSet] = useState<HandSet>(NONE_BY_HAND);
  const kindContext = { flags, handSet };

  const patch = useCallback((change: Partial<ProductFormValues>) => setValues((v) => ({ ...v, ...change })), []);

  const takeSuggestion = (s: CatalogSuggestion) => {
    const next = applySuggestion(values, s, kindContext);
    setValues(next);
    if (next.purity !== values.purity) {
      setClothing(parseClothingSpec(next.purity));
      setMedicine(parseMedicineSpec(next.purity));
    }
  };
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
  return {
    values,
    setValues,
    clothing,
    medicine,
    patch,
    setByHand,
    chooseKind: (kind) => setValues(applyKindChoice(values, kind, clothing, medicine, kindContext)),
    chooseService: (isService) => setValues((v) => setService(v, isService, kindContext)),
    onClothing,
    onMedicine,
    takeSuggestion,
  };
}

/**
 * The name field's list of verified catalogue items: open while the field
 * has the focus and two letters are typed, walked with the arrows, taken
 * with Enter or a click.
 */
export function useNameSuggestions(name: string, kinds: readonly string[], allProducts: readonly CatalogueProduct[], take: (s: CatalogSuggestion) => void) {
  // The name field has the focus when the form opens, which marks the list open.
  const [suggestOpen, setSuggestOpen] = useState(true);
  const [highlight, setHighlight] = useState(-1);

  const suggestions = useMemo(
    () => (suggestOpen && name.trim().length >= 2 ? suggestCatalogItems(name, kinds, allProducts) : []),
    [suggestOpen, name, kinds, allProducts],
  );

  const closeList = () => {
    setSuggestOpen(false);
    setHighlight(-1);
  };

  const pick = (s: CatalogSuggestion) => {
    take(s);
    closeList();
    notify('info', `Auto-filled verified details for "${s.name}"`);
  };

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

  /** Escape closes an open list first; true when it did. */
  const escapeList = () => {
    if (!suggestOpen) return false;
    closeList();
    return true;
  };
  const onTyped = () => {
    setSuggestOpen(true);
    setHighlight(-1);
  };
  return { suggestions, highlight, setHighlight, pick, onNameKey, closeList, escapeList, onTyped, onFocus: () => setSuggestOpen(true) };
}

export type NameSuggestions = ReturnType<typeof useNameSuggestions>;

/** A scan while the form is open fills the barcode, or a whole jewellery tag. */
export function useFormScanner(setValues: Dispatch<SetStateAction<ProductFormValues>>): void {
  useBarcodeScanDetector({
    onScan: (text) => {
      const scan = readFormScan(text);
      setValues((v) => applyFormScan(v, scan));
      playScanChime();
      notify('success', `Scanned: ${scan.code}`);
    },
  });
}

interface SaveJob {
  actions: ProductActions;
  values: ProductFormValues;
  product: CatalogueProduct | null;
  allProducts: readonly CatalogueProduct[];
  onSave(): void;
  onClose(): void;
}

/** Saves the product once at a time; a stored product closes the form. */
export function useSaveProduct({ actions, values, product, allProducts, onSave, onClose }: SaveJob) {
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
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
  return { saving, save };
}
