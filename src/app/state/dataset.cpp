/*
 * Holds the session data set and keeps its current-partition aliases in step with the partition
 * tables. The aliases point into those tables, so the selection must run again after a table is
 * reallocated or an index changes. Clearing results resets the counts but leaves arrays and
 * aliases as they are.
 */
#include "app/state/dataset.h"

#include "app/state/saved_settings.h"

SessionData dataset;

void SelectCurrentPartitions() {
  // The index and the table sizes are tested before any row is read.
  const bool partOk = dataset.whichPart >= 0 && dataset.whichPart < kMaxPartitions &&
                      dataset.nGroupsP.size() == kMaxPartitions && dataset.groupRelP.rows() == kMaxPartitions &&
                      dataset.grLabelP.extent(0) == kMaxPartitions;
  dataset.nGroups = partOk ? dataset.nGroupsP[dataset.whichPart] : 0;
  dataset.groupRel = partOk ? dataset.groupRelP[dataset.whichPart] : nullptr;
  dataset.grLabel = partOk ? dataset.grLabelP[dataset.whichPart] : nullptr;

  const bool cstOk = dataset.whichCstPart >= 0 && dataset.whichCstPart < kMaxPartitions &&
                     dataset.nGroupsCstP.size() == kMaxPartitions &&
                     dataset.groupCstP.rows() == kMaxPartitions &&
                     dataset.grCstLabelP.extent(0) == kMaxPartitions;
  dataset.nCstGroups = cstOk ? dataset.nGroupsCstP[dataset.whichCstPart] : 0;
  dataset.groupCst = cstOk ? dataset.groupCstP[dataset.whichCstPart] : nullptr;
  dataset.grCstLabel = cstOk ? dataset.grCstLabelP[dataset.whichCstPart] : nullptr;
}

void ClearSessionResults() {
  // Assigning through the base reference resets only that part; the other saved settings keep
  // their values.
  static_cast<SessionResults&>(saved) = SessionResults();
  static_cast<PartitionCounts&>(dataset) = PartitionCounts();
}
