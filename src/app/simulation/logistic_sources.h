// The five sets of logistic response parameters of the simulation study
// (dispersal kernel, site inertia, survival, density dependence, age-related
// survivorship) and the texts that ask for them and describe them in the
// result file.
#pragma once

enum LogisticSourceKind : int { kDispersalSource, kInertiaSource, kSurvivalSource, kDensitySource, kAgeSource };

struct LogisticSourceTexts {
  bool perSite;                 // one pair per site (else per OTU)
  const char* question;         // from a file (d) or at random (r)?
  const char* filePrompt;       // the file's name; %d the number of OTUs or sites
  const char* centrePrompt;     // the range of the centres
  const char* slopePrompt;      // the range of the slopes
  const char* fileHeading;      // header block: %d the number, %s the file's name
  const char* centreRange;      // header block: %g minimum, %g maximum
  const char* slopeRange;       // header block: %g minimum, %g maximum
  const char* generatedHeading; // data-set block: %d the number
};

extern const LogisticSourceTexts kLogisticSourceTexts[5];
