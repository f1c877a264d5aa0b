// Registration steps plug into the sign-in page's step machine here. Until a step has its view, the
// page does not offer registration.
import type { ComponentType } from 'react';
import { DoneStep, RegisterStep, RoleStep, SignupCodeStep, SignupEmailStep } from './RegistrationSteps';
import type { RegistrationStep } from './steps';
import type { LoginFlow } from './useLoginFlow';

export interface RegistrationStepProps {
  flow: LoginFlow;
}

export const registrationViews: Partial<Record<RegistrationStep, ComponentType<RegistrationStepProps>>> = {
  role: RoleStep,
  signupEmail: SignupEmailStep,
  signupCode: SignupCodeStep,
  register: RegisterStep,
  done: DoneStep,
};

export const registrationAvailable = () => registrationViews.role !== undefined;
