import { describe, expect, it } from 'vitest';
import { EMPTY_PROFILE, mergeStoredProfile, planProfileSave, withTypedGstin, type ShopProfileForm } from './profileForm';

describe('the Settings profile form', () => {
  const profile = (over: Partial<ShopProfileForm> = {}): ShopProfileForm => ({ ...EMPTY_PROFILE, businessName: 'Mehta Kirana Stores', ...over });

  it('takes stored values, keeps form values where nothing is stored, and defaults the rest', () => {
    const stored = new Map([['businessName', 'Mehta Stores'], ['phone', ''], ['businessType', '']]);
    expect(mergeStoredProfile(profile({ phone: '98200 12345' }), stored)).toEqual({ ...EMPTY_PROFILE, businessName: 'Mehta Stores', phone: '98200 12345' });
    expect(mergeStoredProfile(EMPTY_PROFILE, new Map()).businessType).toBe('general');
  });

  it.each([
    ['a known code sets the state at once', profile({ state: 'Goa' }), '27aapfu', { gstin: '27AAPFU', state: 'Maharashtra' }],
    ['an unknown code leaves the state', profile({ state: 'Goa' }), '99x', { gstin: '99X', state: 'Goa' }],
    ['one character leaves the state', profile({ state: 'Goa' }), '2', { gstin: '2', state: 'Goa' }],
  ])('typing a GSTIN: %s', (_, form, typed, change) => {
    expect(withTypedGstin(form, typed)).toEqual({ ...form, ...change });
  });

  it.each([
    ['a wrong check character', profile({ gstin: ' 27aapfu0939f1za ' }), 'Invalid GSTIN "27AAPFU0939F1ZA": please verify all 15 characters and check digit before saving.'],
    ['an unknown state code', profile({ gstin: '98AAPFU0939F1ZV' }), 'Invalid GSTIN "98AAPFU0939F1ZV": please verify all 15 characters and check digit before saving.'],
    ['no business name', profile({ businessName: '  ' }), 'Business Name is required'],
  ])('refuses %s', (_, form, error) => {
    expect(planProfileSave(form)).toEqual({ ok: false, error });
  });

  it('syncs the state to the GSTIN and saves the ten keys in order, the others as typed', () => {
    const plan = planProfileSave(profile({ gstin: '27aapfu0939f1zv ', state: 'Karnataka', phone: ' 98200 ', businessType: 'kirana,general' }));
    expect(plan).toMatchObject({ ok: true, syncNotice: 'Business State synced to Maharashtra (27) to match GSTIN.' });
    if (!plan.ok) return;
    expect(plan.form).toMatchObject({ gstin: '27AAPFU0939F1ZV', state: 'Maharashtra' });
    expect(plan.rows).toEqual([
      ['businessName', 'Mehta Kirana Stores'], ['businessType', 'kirana,general'], ['gstin', '27AAPFU0939F1ZV'], ['state', 'Maharashtra'],
      ['phone', ' 98200 '], ['email', ''], ['address', ''], ['logo_url', ''], ['fssai', ''], ['cin', ''],
    ]);
  });

  it.each([
    ['an empty GSTIN leaves the chosen state', profile({ state: 'Goa' }), 'Goa'],
    ['a GSTIN of the chosen state, named in another case', profile({ gstin: '27AAPFU0939F1ZV', state: 'maharashtra' }), 'maharashtra'],
    ['an empty state takes the GSTIN\'s', profile({ gstin: '27AAPFU0939F1ZV' }), 'Maharashtra'],
  ])('%s', (_, form, state) => {
    const plan = planProfileSave(form);
    expect(plan.ok && plan.form.state).toBe(state);
    expect(plan.ok && plan.syncNotice !== null).toBe(form.state === '');
  });
});
