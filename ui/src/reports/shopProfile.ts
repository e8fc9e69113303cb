// The shop profile that report headings, exports and the GST figures use, each
// field from the first of its possible settings that holds a text.
import type { ShopProfile } from '../billing/index';

export interface ProfileSources {
  settings: ReadonlyMap<string, string>;
  user?: { business_name?: unknown; profile_pic?: unknown } | null;
  /** A text the web view keeps in its local storage, or null. */
  stored: (key: string) => string | null;
  /** The program's own logo, used when the store has none. */
  defaultLogo: string;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const first = (...values: unknown[]): string => values.map(text).find((value) => value !== '') ?? '';

export function shopProfileWithFallbacks({ settings, user, stored, defaultLogo }: ProfileSources): ShopProfile {
  const s = (...keys: string[]) => first(...keys.map((key) => settings.get(key)));
  const gstin = s('gstin', 'gst_number', 'gst').trim().toUpperCase();
  return {
    businessName: first(s('businessName', 'business_name', 'storeName', 'companyName'), user?.business_name) || 'My Store',
    gstin,
    phone: s('phone', 'businessPhone', 'mobile'),
    email: s('email', 'businessEmail'),
    address: s('address', 'businessAddress', 'storeAddress'),
    state: s('state', 'businessState'),
    logo_url:
      first(s('logo_url', 'logoUrl', 'logo', 'company_logo'), stored('logo_url'), stored('company_logo'), user?.profile_pic) || defaultLogo,
    fssai: s('fssai'),
    cin: s('cin'),
    pan: s('pan') || (gstin.length >= 10 ? gstin.slice(2, 12) : ''),
    pincode: s('pincode', 'pin_code'),
  };
}
