import { describe, expect, it } from 'vitest';
import { profileSettingRows, type ProfileForm } from './profileSettings';

const form = (over: Partial<ProfileForm>): ProfileForm => ({
  businessName: 'Mehta Kirana Stores',
  segments: ['general'],
  phone: '',
  gstin: '',
  address: '',
  logo: null,
  ...over,
});

describe('profileSettingRows', () => {
  it('writes only name and trades when nothing else is given', () => {
    expect(profileSettingRows(form({ businessName: '  Mehta Kirana Stores ', phone: '  ', address: '\n' }))).toEqual([
      ['businessName', 'Mehta Kirana Stores'],
      ['businessType', 'general'],
    ]);
  });

  it('writes every given field in order, the GSTIN in capitals with the state of its code', () => {
    expect(
      profileSettingRows(
        form({ segments: ['kirana', 'pharmacy'], phone: ' 98200 12345', gstin: ' 27aapfu0939f1zv ', address: 'Station Road, Pune', logo: 'data:image/png;base64,AAAA' }),
      ),
    ).toEqual([
      ['businessName', 'Mehta Kirana Stores'],
      ['businessType', 'kirana,pharmacy'],
      ['address', 'Station Road, Pune'],
      ['phone', '98200 12345'],
      ['gstin', '27AAPFU0939F1ZV'],
      ['state', 'Maharashtra'],
      ['logo_url', 'data:image/png;base64,AAAA'],
    ]);
  });

  it.each([
    ['an unknown state code', 'zz1234567890123'],
    ['a wrong check character', '27AAPFU0939F1ZA'],
  ])('stores a GSTIN with %s as typed, in capitals', (_, gstin) => {
    const rows = profileSettingRows(form({ gstin }));
    expect(rows).toContainEqual(['gstin', gstin.toUpperCase()]);
    expect(rows.some(([key]) => key === 'state')).toBe(gstin.startsWith('27'));
  });
});
