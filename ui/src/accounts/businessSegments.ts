// The trades a shop can declare, and the setting `businessType` that holds the
// chosen ids joined by "," ("general" when nothing else is chosen).

import { Gem, Laptop, Layers, Shield, Shirt, ShoppingBag, Store, type LucideIcon } from 'lucide-react';

export interface BusinessSegment {
  id: string;
  label: string;
  sub: string;
  defaultUnit: string;
  defaultCategory: string;
  defaultGstRate: number;
  icon: LucideIcon;
}

export const DEFAULT_BUSINESS_TYPE = 'general';

/** The gem of the jewellery tile. */
export const JewelryIcon: LucideIcon = Gem;

export const BUSINESS_SEGMENTS: readonly BusinessSegment[] = Object.freeze([
  {
    id: 'jewelry', label: 'Jewelry, Silver & Anti-Tarnish', sub: '18K PVD Anti-Tarnish, Gold, Silver, BIS Hallmark & HUID',
    defaultUnit: 'GMS', defaultCategory: 'Jewellery', defaultGstRate: 3, icon: JewelryIcon,
  },
  {
    id: 'clothing', label: 'Clothing & Fashion Boutique', sub: 'Apparel, Garments, Fabrics, Colors & Sizing',
    defaultUnit: 'PCS', defaultCategory: 'Clothing', defaultGstRate: 5, icon: Shirt,
  },
  {
    id: 'kirana', label: 'Kirana & FMCG Supermarket', sub: 'Grocery, Loose Grains, Spices & Packets',
    defaultUnit: 'KG', defaultCategory: 'Grocery', defaultGstRate: 0, icon: ShoppingBag,
  },
  {
    id: 'electronics', label: 'Electronics & Mobiles', sub: 'Serial No, IMEI, Gadgets & Hardware',
    defaultUnit: 'PCS', defaultCategory: 'Electronics', defaultGstRate: 18, icon: Laptop,
  },
  {
    id: 'pharmacy', label: 'Pharmacy & Healthcare', sub: 'Medicines, Batch No, Expiry Tracking & Strips',
    defaultUnit: 'BOX', defaultCategory: 'Pharmacy', defaultGstRate: 12, icon: Shield,
  },
  {
    id: 'cosmetics', label: 'Cosmetics & Personal Care', sub: 'Skincare, Fragrances, Beauty & Shades',
    defaultUnit: 'PCS', defaultCategory: 'Cosmetics', defaultGstRate: 18, icon: Store,
  },
  {
    id: 'footwear', label: 'Footwear & Bags', sub: 'Shoes, Leather, Accessories & Sizes',
    defaultUnit: 'PAIR', defaultCategory: 'Footwear', defaultGstRate: 12, icon: Layers,
  },
  {
    id: 'general', label: 'General Retail & Departmental', sub: 'Universal Store, Stationery, Gifts & Misc',
    defaultUnit: 'PCS', defaultCategory: 'General', defaultGstRate: 18, icon: Store,
  },
].map((segment) => Object.freeze(segment)));

/** The stored ids in stored order, duplicates and unknown ids kept; ["general"] when there are none. */
export function parseBusinessType(value: string | null | undefined): string[] {
  const ids = String(value ?? '')
    .split(',')
    .map((piece) => piece.trim().toLowerCase())
    .filter((id) => id !== '');
  return ids.length > 0 ? ids : [DEFAULT_BUSINESS_TYPE];
}

/** The setting text of a selection: ids without blanks or repeats, joined by ","; "general" when empty. */
export function formatBusinessType(ids: readonly string[]): string {
  const unique = [...new Set(ids.map((id) => String(id ?? '').trim()).filter((id) => id !== ''))];
  return unique.length > 0 ? unique.join(',') : DEFAULT_BUSINESS_TYPE;
}

/** A click on a segment tile: a selected one leaves (never the last), an unselected one joins and replaces "general". */
export function toggleBusinessSegment(selected: readonly string[], id: string): string[] {
  if (selected.includes(id)) {
    const rest = selected.filter((s) => s !== id);
    return rest.length > 0 ? rest : [DEFAULT_BUSINESS_TYPE];
  }
  return [...selected.filter((s) => s !== DEFAULT_BUSINESS_TYPE), id];
}
