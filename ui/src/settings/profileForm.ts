// The shop profile as the Settings page edits it, with the business type, and
// saves all of it.
import { getStateCodeByName, getStateFromGstin, isValidGstin } from '../shell/gstStates';
import { DEFAULT_BUSINESS_TYPE } from '../accounts';

/** The ten keys the profile form saves, in the order they are saved. */
export const PROFILE_KEYS = ['businessName', 'businessType', 'gstin', 'state', 'phone', 'email', 'address', 'logo_url', 'fssai', 'cin'] as const;
export type ProfileKey = (typeof PROFILE_KEYS)[number];
/** The fields of the shop profile (billing's `ShopProfile`) that the form edits, and the business type. */
export type ShopProfileForm = Record<ProfileKey, string>;

export const EMPTY_PROFILE: Readonly<ShopProfileForm> = Object.freeze({
  ...(Object.fromEntries(PROFILE_KEYS.map((key) => [key, ''])) as ShopProfileForm),
  businessType: DEFAULT_BUSINESS_TYPE,
});

/** Each field takes the stored value when there is one, else keeps what the form holds, else its default. */
export function mergeStoredProfile(form: ShopProfileForm, settings: ReadonlyMap<string, string>): ShopProfileForm {
  const merged = { ...form };
  for (const key of PROFILE_KEYS) merged[key] = settings.get(key) || form[key] || EMPTY_PROFILE[key];
  return merged;
}

/** A change of the GSTIN field: in capitals, and the state follows a known code at once. */
export function withTypedGstin(form: ShopProfileForm, typed: string): ShopProfileForm {
  const gstin = typed.toUpperCase();
  const state = getStateFromGstin(gstin);
  return { ...form, gstin, state: state ? state.name : form.state };
}

export type ProfileSavePlan =
  | { ok: false; error: string }
  | { ok: true; form: ShopProfileForm; syncNotice: string | null; rows: Array<[key: ProfileKey, value: string]> };

export const BUSINESS_NAME_REQUIRED = 'Business Name is required';

/**
 * What saving the profile writes: the GSTIN trimmed and in capitals, refused
 * when it fails the check; the state made to match a GSTIN that names another
 * one; then all ten keys, the other values as typed.
 */
export function planProfileSave(form: ShopProfileForm): ProfileSavePlan {
  if (form.businessName.trim() === '') return { ok: false, error: BUSINESS_NAME_REQUIRED };
  const gstin = form.gstin.trim().toUpperCase();
  if (gstin !== '' && !isValidGstin(gstin)) {
    return { ok: false, error: `Invalid GSTIN "${gstin}": please verify all 15 characters and check digit before saving.` };
  }
  let state = form.state;
  let syncNotice: string | null = null;
  const gstinState = gstin === '' ? undefined : getStateFromGstin(gstin);
  if (gstinState && (state === '' || getStateCodeByName(state) !== gstinState.code)) {
    state = gstinState.name;
    syncNotice = `Business State synced to ${gstinState.name} (${gstinState.code}) to match GSTIN.`;
  }
  const cleaned = { ...form, gstin, state };
  return { ok: true, form: cleaned, syncNotice, rows: PROFILE_KEYS.map((key) => [key, cleaned[key]]) };
}
