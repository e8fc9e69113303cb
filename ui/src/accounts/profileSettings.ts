// The business profile as the first-run wizard stores it in the settings.
import { getStateFromGstin } from '../shell/gstStates';
import { formatBusinessType } from './businessSegments';

export interface ProfileForm {
  businessName: string;
  segments: readonly string[];
  phone: string;
  gstin: string;
  address: string;
  /** The chosen logo as a data URL, or null. */
  logo: string | null;
}

export const MAX_LOGO_BYTES = 2 * 1024 * 1024;
export const LOGO_TOO_LARGE = 'Logo file is too large. Maximum 2MB allowed.';

/**
 * The settings rows to write, in order: name and trades always, then address,
 * phone and GSTIN (in capitals, with the state it names) when given, then the
 * logo when chosen. The GSTIN is not checked here; the Settings form does that.
 */
export function profileSettingRows(form: ProfileForm): Array<[key: string, value: string]> {
  const rows: Array<[string, string]> = [
    ['businessName', form.businessName.trim()],
    ['businessType', formatBusinessType(form.segments)],
  ];
  const address = form.address.trim();
  const phone = form.phone.trim();
  const gstin = form.gstin.trim().toUpperCase();
  if (address) rows.push(['address', address]);
  if (phone) rows.push(['phone', phone]);
  if (gstin) {
    rows.push(['gstin', gstin]);
    const state = getStateFromGstin(gstin);
    if (state) rows.push(['state', state.name]);
  }
  if (form.logo) rows.push(['logo_url', form.logo]);
  return rows;
}
