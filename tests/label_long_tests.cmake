# The long sweeps (kills at random instants and at every file call of a
# post, every byte of a file damaged, every file operation failed in turn, a
# year of runs) carry the label "long", so that `scripts/test --quick` can
# leave them out.
foreach(test IN LISTS vantomir_tests_TESTS)
  if(test MATCHES "^(KillTest\\.|DamageTest\\.|Runs/MergeFailure\\.|SeriesDamageRun\\.|HistoryRun\\.AYearOf|Ways/PostKill\\.)")
    set_tests_properties("${test}" PROPERTIES LABELS long)
  endif()
endforeach()
